#pragma once

// Data flows one way: the letter list names a chart number, the chart page asks the catalogue for its
// embedded bytes by name, the decoder turns them into an image, the chart widget takes the image over,
// and the chart view recomputes its scroll range from the widget's new size. Once the chart is on screen
// the chart page announces it with chartShown(). The charts come in sets, one per hand (刘建毛草 at
// start); switching the set reloads only the chart on screen, keeps letter and offset, and is announced
// with chartSetShown(). The window owns the data and the chart page (ui/chart_page.h), which wires the
// finder, the drawing pad, the enlarged view, the practice sheets and the reader's window to the chart.
//
// Tests find the controls by their objectNames.
// clang-format off
//   objectName          role
//   mainWindow          this window
//   pages               the three pages: chartsTab charts, essayTab essay, aboutTab About
//   bannerImage         the banner above the charts
//   letterList          letter list (LetterList): choosing a row shows its chart
//   chartView           chart view (ChartView), scrolled by every wheel turn in the program
//   chartImage          the chart itself (ChartWidget)
//   chartHandCaption    names the hand the charts on screen are drawn in
//   chartLegend         says what the marked cells of the chart on screen are, each by its mark
//   ChartSetMenu        草书字体: one checkable entry per chart set, in the chart's context menu; Ctrl+H
//                       sits on the next set's entry            -> ChartPage::showChartSet()
//   ReaderAction        识读作品… (Ctrl+O), in the chart's context menu; a picture file dropped on the
//                       window is read alike                    -> ChartPage::openReader()
//   ReaderWindow        the reader's window (读帖), a window of its own (ui/reader_window.h)
//   essayText           the essay, put in when its page is first shown
//   aboutLine           the About line with the site's host
//   quitButton          退出, closes the window                 -> quit()
//   updateButton        软件更新                                -> openUpdatePage()
//   onlineEditionLink   Quillory在线版                          -> openOnlineEdition()
//   handicraftsLink     精美工艺品                              -> openHandicraftsPage()
//   donateButton        向TA捐助                                -> openDonationPage()
//   statusBar           status bar; statusNote, its free-of-charge line
// clang-format on

#include <QMainWindow>
#include <memory>

class CharacterData;
class ChartPage;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // With the character tables the program carries.
    explicit MainWindow(QWidget *parent = nullptr);
    // With the given tables, which must outlive the window.
    explicit MainWindow(const CharacterData &characters, QWidget *parent = nullptr);
    ~MainWindow() override;

    ChartPage *chartPage() const { return m_chartPage; }

public slots:
    void showFirstChart();
    void quit();
    void openUpdatePage();
    void openOnlineEdition();
    void openHandicraftsPage();
    void openDonationPage();

protected:
    // A picture (a file, or image data) dropped anywhere on the window opens the reader's window.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    MainWindow(std::unique_ptr<CharacterData> owned, const CharacterData *characters, QWidget *parent);
    void finishCreation();
    void applyFonts();
    void placeOnDesktop();
    void installWheelForwarding();
    void fillEssayWhenShown();

    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<CharacterData> m_ownCharacters;
    ChartPage *m_chartPage = nullptr;
};
