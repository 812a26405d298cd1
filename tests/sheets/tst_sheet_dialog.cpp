#include "finder/enlarged_view.h"
#include "hands/hands.h"
#include "index/character_index.h"
#include "support/program_data.h"
#include "support/window_test.h"
#include "ui/chart_page.h"
#include "ui/sheet_dialog.h"
#include "viewer/chart_view.h"
#include "viewer/chart_widget.h"
#include "viewer/letter_list.h"

#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

int charactersOnChart(int chart)
{
    int n = 0;
    for (const CharacterEntry &e : characters().index()->entries())
        n += e.chart == chart ? 1 : 0;
    return n;
}

// Pages of a PDF as Qt writes them: one page object each.
int pdfPages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(u"/Type /Page\\b(?!s)"_s)));
}

} // namespace

class TestSheetDialog : public WindowTest {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    static SheetDialog *openDialog()
    {
        return qobject_cast<SheetDialog *>(QApplication::activeModalWidget());
    }
    // Right-clicks the chart at a point of the chart image and picks the sheets entry of its menu.
    void sheetsFromMenuAt(QPoint at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, image()->mapToGlobal(at));
        QApplication::sendEvent(image(), &event);
        auto *menu = view()->findChild<QMenu *>(u"FinderChartMenu"_s);
        QVERIFY(menu);
        auto *sheets = menu->findChild<QAction *>(u"FinderSheetsAction"_s);
        QVERIFY(sheets);
        QCOMPARE(sheets->text(), u"打印练习纸…"_s);
        sheets->trigger();
        menu->close();
    }

private slots:
    void fromTheChartsMenu_data();
    void fromTheChartsMenu();
    void fromTheEnlargedView();
    void choices_data();
    void choices();
    void nothingToPrint();
    void startsWithTheHandOnScreen();
    void keepsTextAndLayoutForTheRun();
    void writesInTheBackground_data();
    void writesInTheBackground();
};

void TestSheetDialog::fromTheChartsMenu_data()
{
    QTest::addColumn<QString>("character"); // under the pointer, or none
    QTest::addColumn<int>("chart");
    QTest::newRow("over a pair") << u"哀"_s << 1;
    QTest::newRow("beside the pairs") << QString() << 3;
}

// The menu offers the character under the pointer first, else the chart on screen; Save makes a page of
// the character, or the chart's characters at nine rows a page.
void TestSheetDialog::fromTheChartsMenu()
{
    QFETCH(QString, character);
    QFETCH(int, chart);
    list()->setCurrentRow(chart - 1);
    const int entry = character.isEmpty() ? -1 : characters().index()->find(character);
    sheetsFromMenuAt(entry >= 0 ? characters().index()->at(entry).print.center() : QPoint(1, 1));
    QTRY_VERIFY(openDialog());
    SheetDialog *d = openDialog();
    QCOMPARE(d->parentWidget(), window.get());
    auto *ofCharacter = d->findChild<QRadioButton *>(u"SheetOfCharacter"_s);
    auto *ofChart = d->findChild<QRadioButton *>(u"SheetOfChart"_s);
    QCOMPARE(ofCharacter->isEnabled(), entry >= 0);
    QCOMPARE(ofCharacter->isChecked(), entry >= 0);
    QCOMPARE(ofChart->isChecked(), entry < 0);
    const QString letter = QString(u"ABCDEFGHJKLMNPQRSTWXYZ"[chart - 1]);
    QCOMPARE(ofChart->text(), u"本图表：%1（%2 字）"_s.arg(letter).arg(charactersOnChart(chart)));
    QCOMPARE(d->fileName(),
             entry >= 0 ? u"练习纸-%1.pdf"_s.arg(character) : u"练习纸-图表%1.pdf"_s.arg(letter));

    const QString pdf = m_dir.filePath(d->fileName());
    d->saveTo(pdf);
    QCOMPARE(pdfPages(pdf), entry >= 0 ? 1 : (charactersOnChart(chart) + 8) / 9);
    d->close();
}

void TestSheetDialog::fromTheEnlargedView()
{
    const int entry = characters().index()->find(u"明"_s);
    // A character of another chart than the one on screen: the view offers the character's own chart.
    list()->setCurrentRow(0);
    EnlargedView *enlarged = window->chartPage()->enlarge(entry);
    QVERIFY(QTest::qWaitForWindowExposed(enlarged));
    auto *button = enlarged->findChild<QPushButton *>(u"EnlargedSheets"_s);
    QVERIFY(button);
    QCOMPARE(button->text(), u"打印练习纸…"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    SheetDialog *d = openDialog();
    QCOMPARE(d->parentWidget(), enlarged);
    QCOMPARE(d->content(), SheetContent::Character);
    QCOMPARE(d->findChild<QRadioButton *>(u"SheetOfCharacter"_s)->text(), u"这个字：明"_s);
    QCOMPARE(d->findChild<QRadioButton *>(u"SheetOfChart"_s)->text(),
             u"本图表：M（%1 字）"_s.arg(charactersOnChart(12)));
    d->close();
    enlarged->close();
}

void TestSheetDialog::choices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("grid"); // index in the combo box
    QTest::addColumn<int>("traceCells");
    QTest::addColumn<int>("rowsEach");
    QTest::addColumn<int>("pages");
    QTest::newRow("a poem, 米字格") << u"床前明月光，\n疑是地上霜。"_s << 1 << 3 << 1 << 2;
    QTest::newRow("a name, one to trace") << u"王小明"_s << 0 << 1 << 1 << 1;
    QTest::newRow("a name filling its page") << u"王小明"_s << 0 << 2 << 3 << 1;
    QTest::newRow("a poem's line, two rows each") << u"床前明月光"_s << 0 << 2 << 2 << 2;
}

// Typing a text chooses it; the grid and the trace cells reach the sheet.
void TestSheetDialog::choices()
{
    QFETCH(QString, text);
    QFETCH(int, grid);
    QFETCH(int, traceCells);
    QFETCH(int, rowsEach);
    QFETCH(int, pages);
    SheetDialog d(window.get(), *characters().index(), characters().index()->find(u"草"_s), 0);
    QCOMPARE(d.content(), SheetContent::Character);
    // The defaults: 田字格, the charts' own hand among every hand, two cells to trace.
    auto *gridBox = d.findChild<QComboBox *>(u"SheetGrid"_s);
    auto *hand = d.findChild<QComboBox *>(u"SheetHand"_s);
    auto *trace = d.findChild<QSpinBox *>(u"SheetTraceCells"_s);
    QCOMPARE(gridBox->currentText(), u"田字格"_s);
    QCOMPARE(hand->count(), cursiveHands().size());
    QCOMPARE(hand->currentText(), u"刘建毛草"_s);
    QCOMPARE(trace->value(), 2);
    QCOMPARE(trace->minimum(), 1);
    QCOMPARE(trace->maximum(), 3);
    // One character fills its page anyway: rows each is for a chart or a text.
    auto *rows = d.findChild<QSpinBox *>(u"SheetRowsEach"_s);
    QCOMPARE(rows->value(), 1);
    QVERIFY(!rows->isEnabled());

    auto *edit = d.findChild<QPlainTextEdit *>(u"SheetText"_s);
    // Text arrives as an input method commits it, the way Chinese is typed.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
    QCOMPARE(d.content(), SheetContent::Text);
    QCOMPARE(d.text(), text);
    gridBox->setCurrentIndex(grid);
    trace->setValue(traceCells);
    QVERIFY(rows->isEnabled());
    rows->setValue(rowsEach);
    QCOMPARE(d.options().grid, grid == 1 ? SheetGrid::Mi : SheetGrid::Tian);
    QCOMPARE(d.options().traceCells, traceCells);
    QCOMPARE(d.options().rowsEach, rowsEach);
    const QString pdf = m_dir.filePath(d.fileName());
    d.saveTo(pdf);
    QCOMPARE(pdfPages(pdf), pages);
}

// A long text is written off the GUI thread: the window keeps handling events, the dialog shows the
// pages done and cannot be dismissed meanwhile, and closes once the file is whole. A file that cannot
// be written leaves the dialog open, ready for another try, and says why.
void TestSheetDialog::writesInTheBackground_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("written") << true;
    QTest::newRow("folder missing") << false;
}

void TestSheetDialog::writesInTheBackground()
{
    QFETCH(bool, writable);
    QString text;
    for (const CharacterEntry &e : characters().index()->entries())
        text += e.character;
    auto *d = new SheetDialog(window.get(), *characters().index(), -1, 0);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    d->findChild<QPlainTextEdit *>(u"SheetText"_s)->setPlainText(text);
    QPointer<SheetDialog> dialog(d);
    QSignalSpy written(d, &SheetDialog::written);
    const QString pdf = m_dir.filePath(writable ? u"all.pdf"_s : u"missing/all.pdf"_s);

    d->saveInBackground(pdf);
    QVERIFY(d->isWriting());
    auto *progress = d->findChild<QProgressBar *>(u"SheetProgress"_s);
    QVERIFY(progress->isVisible());
    const int pages = progress->maximum();
    QVERIFY(pages > 100); // 3,500 characters, a row each
    QVERIFY(!d->findChild<QPushButton *>(u"SheetSave"_s)->isEnabled());
    d->reject(); // Esc while writing
    QVERIFY(d->isVisible());
    // The event loop runs while the file is written: a timer fires before the write is over.
    bool timerRan = false;
    QTimer::singleShot(0, this, [&] { timerRan = d->isWriting() || timerRan; });
    QTRY_VERIFY(timerRan);

    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 120000);
    if (writable) {
        QVERIFY(written.front().front().toString().isEmpty());
        QTRY_VERIFY(!dialog);
        QCOMPARE(pdfPages(pdf), pages);
        QVERIFY(!QFile::exists(pdf + u".part"_s));
    } else {
        QVERIFY(!written.front().front().toString().isEmpty());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(u"missing"_s), qPrintable(errors.front()));
        errors.clear();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->isWriting());
        QVERIFY(dialog->findChild<QPushButton *>(u"SheetSave"_s)->isEnabled());
        QVERIFY(!progress->isVisible());
        QVERIFY(!QFile::exists(pdf));
        dialog->reject();
        QTRY_VERIFY(!dialog);
    }
}

// The hand on screen leads: the charts' set from the chart's menu, the hand shown large from the enlarged
// view.
void TestSheetDialog::startsWithTheHandOnScreen()
{
    window->chartPage()->showChartSet(u"kouzan-sousyo"_s);
    sheetsFromMenuAt(QPoint(1, 1));
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->handKey(), u"kouzan-sousyo"_s);
    QCOMPARE(openDialog()->findChild<QComboBox *>(u"SheetHand"_s)->currentText(), u"衡山毛笔草书"_s);
    openDialog()->reject();
    QTRY_VERIFY(!openDialog());

    EnlargedView *enlarged = window->chartPage()->enlarge(characters().index()->find(u"永"_s));
    enlarged->pickHand(u"long-cang"_s);
    QTest::mouseClick(enlarged->findChild<QPushButton *>(u"EnlargedSheets"_s), Qt::LeftButton);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->handKey(), u"long-cang"_s);
    openDialog()->reject();
}

// What was typed and chosen is there again at the next opening, however the dialog was closed; the
// character offered still comes first.
void TestSheetDialog::keepsTextAndLayoutForTheRun()
{
    sheetsFromMenuAt(characters().index()->at(characters().index()->find(u"哀"_s)).print.center());
    QTRY_VERIFY(openDialog());
    SheetDialog *first = openDialog();
    first->findChild<QPlainTextEdit *>(u"SheetText"_s)->setPlainText(u"床前明月光"_s);
    first->findChild<QComboBox *>(u"SheetGrid"_s)->setCurrentIndex(1);
    first->findChild<QSpinBox *>(u"SheetTraceCells"_s)->setValue(3);
    first->findChild<QSpinBox *>(u"SheetRowsEach"_s)->setValue(2);
    first->reject();
    QTRY_VERIFY(!openDialog());

    sheetsFromMenuAt(characters().index()->at(characters().index()->find(u"哀"_s)).print.center());
    QTRY_VERIFY(openDialog());
    SheetDialog *again = openDialog();
    QCOMPARE(again->text(), u"床前明月光"_s);
    QCOMPARE(again->options().grid, SheetGrid::Mi);
    QCOMPARE(again->options().traceCells, 3);
    QCOMPARE(again->options().rowsEach, 2);
    QCOMPARE(again->content(), SheetContent::Character);
    again->reject();
}

// An empty text is said at once, before any file is asked for, and no file is made.
void TestSheetDialog::nothingToPrint()
{
    SheetDialog d(window.get(), *characters().index(), -1, 0);
    QCOMPARE(d.content(), SheetContent::Text);
    QVERIFY(!d.findChild<QRadioButton *>(u"SheetOfCharacter"_s)->isEnabled());
    QVERIFY(!d.findChild<QRadioButton *>(u"SheetOfChart"_s)->isEnabled());
    d.findChild<QPlainTextEdit *>(u"SheetText"_s)->setPlainText(u"，。 abc"_s);
    d.findChild<QPushButton *>(u"SheetSave"_s)->click();
    QCOMPARE(errors, QStringList{errorBoxText(u"文本里没有汉字，请输入要练习的字"_s)});
    errors.clear();
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY_THROWS_EXCEPTION(AppError, d.saveTo(m_dir.filePath(u"empty.pdf"_s)));
    QVERIFY(!QFile::exists(m_dir.filePath(u"empty.pdf"_s)));
}

QUILLORY_TEST_MAIN(TestSheetDialog)
#include "tst_sheet_dialog.moc"
