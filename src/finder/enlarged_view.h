#pragma once

#include <QWidget>

class CharacterData;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class GlyphView;
class HandThumb;

// A window of its own that shows one charted character large: the cursive form drawn from the font, the
// print form and the readings, and below them the character in every hand that has it, the classical
// hand first. A click picks the hand shown large (the charts' own at first), whose form is copied or
// saved as a PNG image. The arrow keys step through the chart. It speaks of the chart set on screen: its
// hand is picked at first, and the notes under the character tell what that set's chart cell shows.
class EnlargedView : public QWidget {
    Q_OBJECT
public:
    // The data must outlive the view.
    EnlargedView(const CharacterData &characters, QWidget *owner);

    void showEntry(int entry);

    // The key of the chart set on screen (viewer/chart_catalogue.h). A view still showing the previous
    // set's hand moves on to this one's; a hand the user picked stays.
    void setChartSet(const QString &set);
    QString chartSet() const { return m_chartSet; }
    int entry() const { return m_entry; }

    // The key of the hand picked; picking one the character lacks shows that it lacks it.
    QString pickedHand() const { return m_picked; }
    // The key of the hand whose form is on the large paper: the picked one, or, while the charts' hand
    // is picked and lacks the character, the first hand that has it.
    QString shownHand() const { return m_shown; }
    void pickHand(const QString &key);

    // The cursive form as copied and saved; null for a character the cursive font lacks.
    QImage formImage() const;
    void copyForm();
    void saveForm();
    // Throws AppError when the file cannot be written.
    void saveFormTo(const QString &path) const;

signals:
    // The user asked for practice sheets of the character shown.
    void sheetsRequested(int entry);
    // Ctrl+H, as in the main window: the charts' next hand.
    void nextChartSetRequested();

private:
    void step(int by);
    void showPicked();
    QString pickedName() const;

    const CharacterData &m_characters;
    int m_entry = -1;
    QString m_chartSet;
    QString m_picked;
    QString m_shown;
    GlyphView *m_glyph;
    QLabel *m_handName;
    QList<HandThumb *> m_thumbs;
    QButtonGroup *m_thumbGroup;
    QLabel *m_missing;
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
