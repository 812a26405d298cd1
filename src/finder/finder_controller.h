#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CharacterIndex;
class ChartView;
class ChartWidget;
class EnlargedView;
class FindBox;
class PairFrame;
class QAction;
class QMainWindow;
class QMenu;
class QTabWidget;
class QWidget;

// Ties the finder's pieces to the window's chart page: which chart shows, where a pair lies on screen.
class FinderController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QMainWindow *window = nullptr;
        // Asks the window to select a chart's letter, which shows that chart.
        std::function<void(int chart)> selectLetter;
        ChartView *view = nullptr;
        ChartWidget *image = nullptr;
        QTabWidget *pages = nullptr;
        QWidget *chartPage = nullptr;
    };
    explicit FinderController(const Controls &controls);

    // Selects the entry's letter through the window, scrolls its pair to the middle of the view and frames
    // it. Returns false when its chart could not be shown.
    bool reveal(int entry);
    void openFinder();
    EnlargedView *enlarge(int entry);

    // The chart on screen, 1 to 22, or 0 before any.
    int shownChart() const { return m_shownChart; }
    // The key of the chart set on screen (viewer/chart_catalogue.h).
    QString shownChartSet() const { return m_shownSet; }
    QAction *findAction() const { return m_findAction; }

    // A submenu the chart's context menu offers after its own entries (the window's choice of chart set);
    // owned by the caller.
    void setChartSetMenu(QMenu *menu);
    // The action that opens the drawing pad, offered beside finding in the chart's context menu; owned by
    // the caller.
    void setDrawingPadAction(QAction *action);

public slots:
    // Follows the window: a chart was put on screen. A frame left from an earlier find goes.
    void setShownChart(int chart);
    // Follows the window: the chart on screen is now drawn from this set. Pairs are framed, named and
    // enlarged by its index from now on; a frame left from an earlier find goes, since the boxes differ.
    void setShownChartSet(const QString &set);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showContextMenu(const QPoint &globalPos);
    int entryAtGlobal(const QPoint &globalPos) const;
    // The index of the set on screen; null when the program carries none for it.
    const CharacterIndex *shownIndex() const;

    Controls m_controls;
    FindBox *m_findBox;
    PairFrame *m_frame;
    QAction *m_findAction;
    QWidget *m_viewport;
    QPointer<EnlargedView> m_enlarged;
    QPointer<QMenu> m_chartSetMenu;
    QPointer<QAction> m_padAction;
    QString m_shownSet;
    int m_shownChart = 0;
    bool m_revealing = false;
};
