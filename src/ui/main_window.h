#pragma once

// Data flows one way: the letter list (ListBox1) names a chart number, the catalogue finds its embedded
// bytes by name, the decoder turns them into an image, the chart widget (Image1) takes the image over, and
// the chart view (ScrollBox1) recomputes its scroll range from the widget's new size. Once the chart is on
// screen the window announces it with chartShown(); the finder and anything else follow that signal.
// The charts come in sets, one per hand (刘建毛草 at start); switching the set reloads only the chart on
// screen, keeps letter and offset, and is announced with chartSetShown().
//
// The controls keep the objectNames of the window definition; tests find them by these names.
// clang-format off
//   objectName      role
//   Form1           this window
//   PageControl1    the three pages: TabSheet1 charts, TabSheet3 essay, TabSheet2 About
//   Image2          the banner above the charts
//   ListBox1        letter list (LetterList): choosing a row shows its chart
//   ScrollBox1      chart view (ChartView), scrolled by every wheel turn in the program
//   Image1          the chart itself (ChartWidget)
//   ChartHandCaption names the hand the charts on screen are drawn in
//   ChartSetMenu    草书字体: one checkable entry per chart set, in the chart's context menu; Ctrl+H
//                   sits on the next set's entry          -> showChartSet()
//   Button4         first chart: shows chart A          -> showFirstChart()
//   Memo1           the essay (read-only)
//   Label1          the About line with the site's host
//   Button1         退出, closes the window             -> quit()
//   Button2         软件更新                            -> openUpdatePage()
//   Label3          Quillory在线版                      -> openOnlineEdition()
//   Label2          精美工艺品                          -> openHandicraftsPage()
//   Button3         向TA捐助                            -> openDonationPage()
//   Edit_SoftVer    hidden; holds the version the caption and the links read
//   StatusBar1      status bar with the free-of-charge line
// clang-format on

#include <QMainWindow>
#include <memory>

class QActionGroup;
class QMenu;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The text of the hidden version field, read each time it is needed.
    QString versionText() const;

    // The chart on screen, 1 to 22, or 0 before the first has been shown.
    int shownChart() const { return m_shownChart; }

    // Selects the chart's letter in the list, which shows the chart as a click on it would. Nothing is
    // loaded again when that letter is selected already.
    void selectLetter(int chart);

    // The key of the chart set on screen (viewer/chart_catalogue.h).
    QString shownChartSet() const { return m_chartSet; }

signals:
    // A chart was decoded and handed to the chart widget; not emitted when loading failed.
    void chartShown(int chart);
    // The chart on screen (the same chart as before) is now drawn from this set; not emitted when
    // loading failed.
    void chartSetShown(const QString &set);

public slots:
    // Shows the chart on screen from another set, keeping letter and offset. A set that cannot be loaded
    // leaves chart and set as they were and says why in the error box.
    void showChartSet(const QString &set);
    void showFirstChart();
    void quit();
    void openUpdatePage();
    void openOnlineEdition();
    void openHandicraftsPage();
    void openDonationPage();

private slots:
    void showChosenLetter();

private:
    void finishCreation();
    void showChart(int chart);
    void applyFonts();
    void placeOnDesktop();
    void installWheelForwarding();
    void createChartSetMenu();
    void switchChartSet(const QString &set);
    // The caption and the menu's checks and shortcut, after the set on screen.
    void showChartSetState();

    std::unique_ptr<Ui::MainWindow> ui;
    int m_shownChart = 0;
    QString m_chartSet;
    QMenu *m_chartSetMenu = nullptr;
    QActionGroup *m_chartSetActions = nullptr;
};
