#pragma once

// Data flows one way: the letter list (ListBox1) names a chart number, the catalogue finds its embedded
// bytes by name, the decoder turns them into an image, the chart widget (Image1) takes the image over, and
// the chart view (ScrollBox1) recomputes its scroll range from the widget's new size.

#include <QMainWindow>
#include <memory>

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The window's product texts; filled by the creation sequence.
    static QString ProductTitle;
    static QString ProductKey;

    QString versionText() const;

public slots:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Label2Click();
    void Label3Click();
    void ListBox1Click();

private:
    void showChart(int chart);
    void applyFonts();
    void placeOnDesktop();
    void installWheelHooks();

    std::unique_ptr<Ui::TForm1> ui;
};
