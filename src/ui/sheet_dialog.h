#pragma once

#include "sheets/hand.h"
#include "sheets/sheet_layout.h"

#include <QDialog>

#include <memory>

class CharacterIndex;
class QComboBox;
class QDialogButtonBox;
class QProgressBar;
class QThread;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

// What the dialog keeps for its next opening in the same run: the typed text and the choices of layout.
struct SheetChoices {
    QString text;
    SheetOptions options;
};

// Asks what the practice sheets are to hold (the character, its chart or a text), the grid, the hand and
// how many cells to trace, then the file to save them to. The defaults make a good sheet in one click.
// The PDF is written off the GUI thread while the dialog shows how far it has got.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    // entry: the charted character offered first, or -1; chart: the chart offered, 1 to 22, or 0; hand:
    // the key of the hand offered first (the one on screen), or empty for the charts' own. remembered,
    // when given, fills the dialog and takes its text and choices back when it closes. The index and
    // remembered must outlive the dialog.
    SheetDialog(QWidget *parent, const CharacterIndex &index, int entry, int chart, const QString &hand = {},
                SheetChoices *remembered = nullptr);
    // Waits for a PDF still being written.
    ~SheetDialog() override;

    SheetContent content() const;
    SheetOptions options() const;
    // The file name the save dialog proposes.
    QString fileName() const;
    QString text() const;

    // Asks for the file and writes the sheets there; errors go to the error box.
    void save();
    // Writes the sheets to path off the GUI thread, showing the pages done; the dialog closes once the
    // file is whole, and stays open when it cannot be written (the error box says why).
    void saveInBackground(const QString &path);
    // Writes the sheets to path at once. Throws AppError when there is nothing to print or the file
    // cannot be written.
    void saveTo(const QString &path) const;
    bool isWriting() const { return m_writer != nullptr; }

    // The key of the hand chosen.
    QString handKey() const;

public slots:
    // Not while a file is being written: the user waits for it.
    void reject() override;
    void done(int result) override;

signals:
    // A file was written in the background, or could not be (error says why).
    void written(const QString &error);

private:
    struct Job;
    std::shared_ptr<Job> prepareJob(const QString &path) const;
    void finishWriting();

    const CharacterIndex &m_index;
    SheetChoices *m_remembered;
    QString m_character;
    int m_chart;
    QList<Hand> m_hands;
    QRadioButton *m_ofCharacter;
    QRadioButton *m_ofChart;
    QRadioButton *m_ofText;
    QPlainTextEdit *m_text;
    QComboBox *m_grid;
    QComboBox *m_hand;
    QSpinBox *m_traceCells;
    QSpinBox *m_rowsEach;
    QDialogButtonBox *m_buttons;
    QProgressBar *m_progress;
    QThread *m_writer = nullptr;
    std::shared_ptr<Job> m_job;
};

// Opens the dialog over parent, window-modal, gone when closed.
SheetDialog *openSheetDialog(QWidget *parent, const CharacterIndex &index, int entry, int chart,
                             const QString &hand = {}, SheetChoices *remembered = nullptr);
