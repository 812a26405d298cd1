#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include "ui/reader_window.h"

#include <functional>
#include <memory>

class CharacterData;
class CharacterIndex;
class ChartView;
class ChartWidget;
class DrawingPad;
class EnlargedView;
class FindBox;
class LanguageModel;
class PoemIndex;
class LetterList;
class PairFrame;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMimeData;
class QImage;
class QPoint;
class Recognizer;
class WorkReader;
struct SheetChoices;

// The chart page's logic and the one place its parts meet. The letter list names a chart, the page
// decodes it from the chart set on screen into the chart widget and announces it; the find box, the
// drawing pad, the enlarged view, the practice sheets and the reader's window work on that chart and are
// wired here with typed pointers and signals, none of them knowing another.
class ChartPage : public QObject {
    Q_OBJECT
public:
    // The window's controls the page works with; all of them outlive it.
    struct Controls {
        QWidget *window = nullptr; // shortcuts and dialogs belong to it
        ChartView *view = nullptr;
        ChartWidget *image = nullptr;
        LetterList *letters = nullptr;
        QLabel *caption = nullptr; // names the hand the charts are drawn in
        QLabel *legend = nullptr;  // explains the chart's marked cells; may be null
    };
    // Where the recognizer's weights come from; read when the drawing pad or the reader's window first
    // opens.
    using WeightsSource = std::function<QByteArray()>;

    // The data must outlive the page.
    ChartPage(const Controls &controls, const CharacterData &characters, WeightsSource weights,
              QObject *parent = nullptr);
    ~ChartPage() override;

    // The chart on screen, 1 to 22, or 0 before the first has been shown.
    int shownChart() const { return m_shownChart; }
    // The key of the chart set on screen (charts/chart_catalogue.h).
    QString shownChartSet() const { return m_chartSet; }

    // Shows the chart and selects its letter in the list. Nothing is loaded again when it is on screen.
    // Failing to load it throws AppError and leaves the chart on screen as it was.
    void showChart(int chart);
    // Selects the chart's letter in the list, which shows the chart as a click on it would.
    void selectLetter(int chart);

    // Shows the entry's chart, scrolls its pair to the middle of the view and frames it. Returns false
    // when its chart could not be shown (the error box says why).
    bool reveal(int entry);
    EnlargedView *enlarge(int entry);
    void openFinder();
    void openDrawingPad();
    // The reader's window: with a file chosen in a dialog, with a picture, or with a picture file. One
    // window reads one picture at a time; a new one is read in the window already open.
    void openReader();
    ReaderWindow *openReaderWith(const QImage &picture);
    ReaderWindow *openReaderFile(const QString &path);
    // Picture data or a file dropped on the window; what holds no readable picture is said there.
    ReaderWindow *openReaderDropped(const QMimeData *data);
    ReaderWindow *readerWindow() const { return m_readerWindow; }
    // Names the poem a reading writes, on the reading thread; without it the window shows no poem.
    void setPoemFinder(ReaderWindow::PoemFinder finder);

    QAction *findAction() const { return m_findAction; }
    QAction *drawingPadAction() const { return m_padAction; }
    QAction *readerAction() const { return m_readerAction; }
    QMenu *chartSetMenu() const { return m_chartSetMenu; }

signals:
    // A chart was decoded and handed to the chart widget; not emitted when loading failed.
    void chartShown(int chart);
    // The chart on screen (the same chart as before) is now drawn from this set; not emitted when
    // loading failed.
    void chartSetShown(const QString &set);
    // The user asked for something this page shows: the window should bring it on screen.
    void pageWanted();

public slots:
    // Shows the chart on screen from another set, keeping letter and offset. A set that cannot be loaded
    // leaves chart and set as they were and says why in the error box.
    void showChartSet(const QString &set);
    // The set after the one on screen, as Ctrl+H shows it.
    void showNextChartSet();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showChosenLetter(int row);
    // Decodes the chart into the widget, which draws it sharp itself on a scaled screen.
    void showOnWidget(const QString &set, int chart);
    void switchChartSet(const QString &set);
    QString nextChartSet() const;
    void createChartSetMenu();
    // The caption and the menu's checks and shortcut, after the set on screen.
    void showChartSetState();
    // The legend of the chart on screen: a line for each kind of marked cell it has, beside its mark.
    void showLegend();
    void showContextMenu(const QPoint &globalPos);
    void showKeyboardMenu();
    void openSheets(QWidget *over, int entry, int chart, const QString &hand);
    void take(int entry, bool enlargeIt);
    // The recognizer, read on first use; null when it cannot be read, `m_recognizerProblem` saying why.
    const Recognizer *recognizer();
    ReaderWindow *showReaderWindow();
    int entryAtGlobal(const QPoint &globalPos) const;
    // The default set's index, empty when the program carries none.
    const CharacterIndex &index() const;
    // The index of the set on screen; null when the program carries none for it.
    const CharacterIndex *shownIndex() const;

    Controls m_controls;
    const CharacterData &m_characters;
    WeightsSource m_weights;
    std::unique_ptr<CharacterIndex> m_noIndex;
    std::unique_ptr<Recognizer> m_recognizer;
    QString m_recognizerProblem;
    bool m_recognizerRead = false;
    std::unique_ptr<LanguageModel> m_languageModel; // made when the reader's window first opens
    std::unique_ptr<PoemIndex> m_poemIndex;         // likewise
    std::unique_ptr<WorkReader> m_workReader;
    QString m_workReaderProblem;
    ReaderWindow::PoemFinder m_poemFinder;
    QPointer<ReaderWindow> m_readerWindow;
    std::unique_ptr<SheetChoices> m_sheetChoices; // kept from one practice-sheet dialog to the next
    int m_shownChart = 0;
    int m_foundEntry = -1; // the pair last framed, while its chart is on screen
    QString m_chartSet;
    QMenu *m_chartSetMenu = nullptr;
    QActionGroup *m_chartSetActions = nullptr;
    QAction *m_findAction = nullptr;
    QAction *m_padAction = nullptr;
    QAction *m_readerAction = nullptr;
    QWidget *m_viewport = nullptr;
    FindBox *m_findBox = nullptr;
    PairFrame *m_frame = nullptr;
    DrawingPad *m_pad = nullptr;
    QPointer<EnlargedView> m_enlarged;
};
