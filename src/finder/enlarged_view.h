#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class GlyphView;

// A window of its own that shows one charted character large: the cursive form drawn from the font, the
// print form and the readings. The arrow keys step through the chart; the form can be copied or saved
// as a PNG image.
class EnlargedView : public QWidget {
    Q_OBJECT
public:
    explicit EnlargedView(QWidget *owner);

    void showEntry(int entry);
    int entry() const { return m_entry; }

    // The cursive form as copied and saved; null for a character the cursive font lacks.
    QImage formImage() const;
    void copyForm();
    void saveForm();
    // Throws AppError when the file cannot be written.
    void saveFormTo(const QString &path) const;

private:
    void step(int by);

    int m_entry = -1;
    GlyphView *m_glyph;
    QLabel *m_print;
    QLabel *m_reading;
    QLabel *m_place;
    QLabel *m_note;
    QCheckBox *m_whiteGround;
    QPushButton *m_copy;
    QPushButton *m_save;
    QPushButton *m_previous;
    QPushButton *m_next;
};
