#pragma once

#include "reader/poem_match.h"
#include "reader/work_reader.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CharacterIndex;
class DrawingPadStrip;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QThread;
class ReaderPicture;

// The reader's window (读帖): a picture of a whole work, read off the GUI thread into its text. The picture
// shows a numbered box around each character found, the text stands beside it in reading order, one line
// per column or row. A character picked (in either) shows its ten alternatives; choosing one, splitting,
// merging or moving a box's edge, or turning the direction, reads the work again around the change. Each
// character leads to its chart and its enlarged view through the signals, which the chart page answers.
// When the chart page gives it a poem finder, the poem the work writes is shown beside the reading,
// never in its place. The picture lives as long as the window: closing it cancels the reading and lets
// both go.
class ReaderWindow : public QWidget {
    Q_OBJECT
public:
    // The poem a reading writes; called on the reading thread.
    using PoemFinder = std::function<PoemMatch(const Reading &)>;

    // reader: null when there is nothing to read with; `problem` then says why, and the window says it.
    // Both must outlive the window.
    ReaderWindow(const CharacterIndex &index, const WorkReader *reader, const QString &problem,
                 QWidget *owner);
    ~ReaderWindow() override;

    void setPoemFinder(PoemFinder finder) { m_poemFinder = std::move(finder); }

    // Reads a picture, cancelling the reading under way.
    void readPicture(const QImage &picture);
    // Reads a picture file; one that cannot be read is said in the window.
    void readFile(const QString &path);
    // Clears the window and says why there is no picture to read.
    void showUnreadable(const QString &problem);
    // Asks for a picture file with Qt's own dialog, which `owner` holds, and hands it to `chosen`.
    static void askForPicture(QWidget *owner, const std::function<void(const QString &)> &chosen);

    bool isBusy() const { return m_busy; }
    const Reading &reading() const { return m_reading; }
    const PoemMatch &poem() const { return m_poem; }
    // What the window says under the picture (a problem, a cancelled reading), empty when nothing.
    QString message() const;
    int selected() const { return m_selected; }
    ReaderPicture *picture() const { return m_picture; }
    QPlainTextEdit *textView() const { return m_text; }
    DrawingPadStrip *alternatives() const { return m_alternatives; }

    void select(int number);
    // The edits, each read again off the GUI thread; numbers are those of the reading on screen.
    void choose(int number, int alternative);
    void split(int number, int position);
    void merge(int number);
    void moveEdge(int number, bool end, int position);
    void setDirection(ReadingDirection direction);
    // The poem's characters taken where the reading's alternatives hold them.
    void takePoemCharacters();
    void cancel();
    // The text read, onto the clipboard.
    void copyText();

signals:
    // The user asked for a character's chart, or for its enlarged view: an entry of the index.
    void revealRequested(int entry);
    void enlargeRequested(int entry);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Job =
        std::function<std::optional<Reading>(const WorkReader::Progress &, const std::atomic<bool> *)>;
    struct Outcome {
        std::optional<Reading> reading;
        PoemMatch poem;
        QString error;
    };
    // Runs an engine call on a thread of its own; `counted` shows its steps, else it is only busy.
    void run(Job job, bool counted);
    void stopRunning();
    // Whether the reading on screen may be edited at character `number` now.
    bool canEdit(int number) const;
    // An edit of the reading on screen, run as the reading is.
    void edit(std::function<Reading(const WorkReader &, const Reading &)> change);
    void finish(quint64 generation, const Outcome &outcome);
    void showProgress(quint64 generation, int percent);
    void setBusy(bool busy);
    void showMessage(const QString &text);
    void showReading();
    void showSelected();
    void showPoem();
    void fitPicture();
    void zoomBy(double factor);
    void showBoxMenu(int number, QPoint picturePoint, QPoint globalPos);
    int entryOf(int number) const;
    void revealCharacter(int number);
    void enlargeCharacter(int number);
    // The characters the poem has otherwise than the reading, in reading order.
    QList<int> differingFromPoem() const;
    int characterAtText(QPoint viewportPoint) const;

    const CharacterIndex &m_index;
    const WorkReader *m_reader;
    QString m_problem;
    PoemFinder m_poemFinder;
    QImage m_source; // the picture read, as given (scaled down when too large)
    Reading m_reading;
    PoemMatch m_poem;
    int m_selected = -1;
    bool m_fit = true;          // the picture follows the window's size until zoomed by hand
    QList<int> m_textPositions; // of each character in the text, by number
    QString m_noteAfter;        // said when the edit under way is done

    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    quint64 m_generation = 0;
    bool m_busy = false;

    QScrollArea *m_scroll;
    ReaderPicture *m_picture;
    QComboBox *m_direction;
    QPushButton *m_open;
    QPushButton *m_copy;
    QPlainTextEdit *m_text;
    QLabel *m_characterTitle;
    DrawingPadStrip *m_alternatives;
    QPushButton *m_reveal;
    QPushButton *m_enlarge;
    QFrame *m_poemPanel;
    QLabel *m_poemTitle;
    QLabel *m_poemText;
    QLabel *m_poemNote;
    QPushButton *m_takePoem;
    QLabel *m_message;
    QProgressBar *m_progress;
    QPushButton *m_cancelButton;
};
