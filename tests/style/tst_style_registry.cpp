/*
 * Checks how a folder of style files becomes a set of named styles, what applying one does to the
 * running application, and what the two error boxes show. The tests with their own files write
 * them to a temporary StyleFolder, register that folder with a local StyleRegistry and ask for
 * styles by name. Applying a style changes the global QApplication, so cleanup() puts a plain
 * style back after each test. The boxes are modal and are read and closed by watchBox() from
 * inside their own event loop.
 */
#include "core/app_error.h"
#include "style/style_registry.h"
#include "style_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace StyleText;

namespace {

// A folder of style files standing in for the embedded resources.
class StyleFolder {
public:
    // QVERIFY leaves the function with a plain return, so add() has to be void. The file is closed
    // when `file` goes out of scope, so the bytes are on disk before a registry reads the folder.
    void add(const QString &fileName, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString path() const { return m_dir.path(); }

private:
    // Deletes the folder along with this object, so a StyleFolder must live until
    // registerResources() has read it.
    QTemporaryDir m_dir;
};

// Holds copies of what the box showed, as the box itself may be gone by the time the test
// compares. If no box appeared the defaults stay, and the checks on title, text and icon fail.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool modal = false;
    QPoint centre;
};

// Opens the box through `show`, records what it looked like and presses its first button.
BoxSeen watchBox(const std::function<void()> &show)
{
    BoxSeen seen;
    // Has to be queued before show(), which blocks while the box is open; the timer then fires in
    // the box's event loop. The lambda writes to the local `seen` by reference, so `show` must not
    // return before the box has closed.
    QTimer::singleShot(0, qApp, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modal = box->isModal();
        // Uses the frame and not just the client area, since the whole window is what should sit
        // in the middle of the screen.
        seen.centre = box->frameGeometry().center();
        const QList<QAbstractButton *> buttons = box->buttons();
        for (const QAbstractButton *button : buttons)
            seen.buttons.append(button->text());
        // Ends the modal loop, which lets show() return.
        if (!buttons.isEmpty())
            buttons.first()->click();
    });
    show();
    return seen;
}

} // namespace

class TestStyleRegistry : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void registersUnderTheNameInside();
    void findsWithoutRegardToCase_data();
    void findsWithoutRegardToCase();
    void unreadableFileIsFatal_data();
    void unreadableFileIsFatal();
    void firstOfTwoEqualNamesWins();
    void noFolderMeansNoStyles();
    void embeddedStyleIsRubyGraphite();

    void missingStyleLeavesTheApplicationAlone();
    void applyingDrawsTheWholeApplication();

    void styleNotFoundBox();
    void applicationErrorBox();
};

// Qt Test calls this after each test function and each data row;
// applyingDrawsTheWholeApplication() also calls it directly to replace an active style.
// QApplication takes ownership of the style created here.
void TestStyleRegistry::cleanup()
{
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_qs));
}

void TestStyleRegistry::registersUnderTheNameInside()
{
    StyleFolder folder;
    // File name and inner name differ on purpose, so the test can tell which of them the registry
    // goes by.
    folder.add(u"RUBYGRAPHITE"_qs, pack(valid(u"Night Slate"_qs)));
    StyleRegistry registry;
    registry.registerResources(folder.path());

    QCOMPARE(registry.names(), QStringList{u"Night Slate"_qs});
    QVERIFY(registry.find(u"Night Slate"_qs));
    // The file's own name plays no part.
    QVERIFY(!registry.find(u"RUBYGRAPHITE"_qs));
    QVERIFY(!registry.find(u"Ruby Graphite"_qs));
}

void TestStyleRegistry::findsWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("as stored") << u"Ruby Graphite"_qs << true;
    QTest::newRow("upper case") << u"RUBY GRAPHITE"_qs << true;
    QTest::newRow("lower case") << u"ruby graphite"_qs << true;
    QTest::newRow("mixed case") << u"rUBY gRAPHITE"_qs << true;
    // Apart from case the whole name has to match: spaces are neither skipped nor trimmed, and a
    // beginning of the name is not enough.
    QTest::newRow("without the space") << u"RubyGraphite"_qs << false;
    QTest::newRow("trailing space") << u"Ruby Graphite "_qs << false;
    QTest::newRow("only the first word") << u"Ruby"_qs << false;
    QTest::newRow("empty") << QString() << false;
}

void TestStyleRegistry::findsWithoutRegardToCase()
{
    QFETCH(QString, asked);
    QFETCH(bool, found);

    StyleFolder folder;
    folder.add(u"A"_qs, pack(valid(u"Ruby Graphite"_qs)));
    StyleRegistry registry;
    registry.registerResources(folder.path());

    const StyleDefinition *style = registry.find(asked);
    QCOMPARE(style != nullptr, found);
    // The rows that expect no match have a null pointer here. For the others the name must be in
    // its stored spelling, not in the one asked for.
    if (style)
        QCOMPARE(style->name, u"Ruby Graphite"_qs);
}

void TestStyleRegistry::unreadableFileIsFatal_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray stream = zlibStream(valid().toUtf8());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("wrong header") << QByteArray("VCL_STYLE 1.0") + stream;
    QTest::newRow("cut short") << QByteArray(StyleFileHeader) + stream.left(stream.size() / 2);
    // Header and compression are right in this row; the unknown section makes the text inside
    // unusable, which must be just as fatal as a broken container.
    QTest::newRow("bad content") << pack(valid().replace(u"[palette]"_qs, u"[colours]"_qs));
}

void TestStyleRegistry::unreadableFileIsFatal()
{
    QFETCH(QByteArray, bytes);

    StyleFolder folder;
    // A good file lies beside the broken one, so the message has to pick out the right file.
    folder.add(u"AGOOD"_qs, pack(valid()));
    folder.add(u"BROKEN"_qs, bytes);
    StyleRegistry registry;
    try {
        registry.registerResources(folder.path());
        QFAIL("a damaged style file was accepted");
    } catch (const AppError &e) {
        // The message names the file, not the style inside it.
        QCOMPARE(e.message(), u"Unable to load style 'BROKEN'"_qs);
    }
}

void TestStyleRegistry::firstOfTwoEqualNamesWins()
{
    StyleFolder folder;
    QStringList look = lookLines();
    // Gives the second file another panel colour, so the colour found later tells which of the two
    // was kept. The search text must match the line in lookLines(), or both files would look
    // alike.
    look.replaceInStrings(u"panel = #121314"_qs, u"panel = #999999"_qs);
    folder.add(u"A"_qs, pack(valid(u"Twin"_qs)));
    folder.add(u"B"_qs, pack(compose(u"TWIN"_qs, paletteLines(), look, {})));
    StyleRegistry registry;
    registry.registerResources(folder.path());

    QCOMPARE(registry.names().size(), 1);
    // #121314 is the colour from file A, so B was dropped although its name differs in case.
    QCOMPARE(registry.find(u"twin"_qs)->look.panel, QColor(0x12, 0x13, 0x14));
}

void TestStyleRegistry::noFolderMeansNoStyles()
{
    StyleRegistry registry;
    // A folder that does not exist is no error, unlike a file that cannot be read: nothing is
    // thrown and the registry stays empty.
    registry.registerResources(u":/NO_SUCH_FOLDER"_qs);
    QVERIFY(registry.names().isEmpty());
    QVERIFY(!registry.apply(u"Ruby Graphite"_qs));
}

void TestStyleRegistry::embeddedStyleIsRubyGraphite()
{
    // Checked first, so that a resource missing from the build is told apart from a style that
    // failed to register.
    QVERIFY(QFile::exists(u":/VCLSTYLE/RUBYGRAPHITE"_qs));
    StyleRegistry registry;
    registry.registerResources();
    QCOMPARE(registry.names(), QStringList{u"Ruby Graphite"_qs});
}

void TestStyleRegistry::missingStyleLeavesTheApplicationAlone()
{
    StyleFolder folder;
    folder.add(u"A"_qs, pack(valid(u"Night Slate"_qs)));
    StyleRegistry registry;
    registry.registerResources(folder.path());

    QStyle *before = QApplication::style();
    const QPalette palette = QApplication::palette();
    QVERIFY(!registry.apply(u"Ruby Graphite"_qs));

    // Compares pointers: the very same style object must still be in place, not merely one of the
    // same kind.
    QCOMPARE(QApplication::style(), before);
    QCOMPARE(QApplication::palette(), palette);
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(!registry.isActive());
    QVERIFY(!isStyleActive());
}

void TestStyleRegistry::applyingDrawsTheWholeApplication()
{
    StyleFolder folder;
    folder.add(u"A"_qs, pack(valid(u"Night Slate"_qs)));
    StyleRegistry registry;
    registry.registerResources(folder.path());

    QStyle *before = QApplication::style();
    QVERIFY(registry.apply(u"NIGHT SLATE"_qs));

    QVERIFY(QApplication::style() != before);
    QVERIFY(registry.isActive());
    // Asked for in capitals, but the active name is the stored spelling.
    QCOMPARE(registry.activeName(), u"Night Slate"_qs);
    QVERIFY(isStyleActive());
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(0x20, 0x20, 0x20));
    QCOMPARE(qApp->styleSheet(), u"QScrollArea#View { background: #121314; }\n"_qs);
    // 16 is the scroll bar extent from the look section, so the style must take its metrics from
    // the file and not just the colours.
    QCOMPARE(QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent), 16);

    // Another style replacing it ends the registered style's reign.
    cleanup();
    QVERIFY(!isStyleActive());
}

void TestStyleRegistry::styleNotFoundBox()
{
    const BoxSeen seen = watchBox([] { showStyleNotFound(u"Ruby Graphite"_qs); });
    QCOMPARE(seen.title, u"Error"_qs);
    QCOMPARE(seen.text, u"Style 'Ruby Graphite' not found"_qs);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The ampersand marks the shortcut key and is part of the button's text.
    QCOMPARE(seen.buttons, QStringList{u"&Close"_qs});
    QVERIFY(seen.modal);
    // Measured against the full screen, not the area left free by a task bar.
    QCOMPARE(seen.centre, QGuiApplication::primaryScreen()->geometry().center());
}

void TestStyleRegistry::applicationErrorBox()
{
    const BoxSeen seen = watchBox([] { showApplicationError(u"Unable to load style 'RUBYGRAPHITE'"_qs); });
    QCOMPARE(seen.title, u"Application Error"_qs);
    QCOMPARE(seen.text, u"Unable to load style 'RUBYGRAPHITE'"_qs);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons.size(), 1);
    QVERIFY(seen.modal);
}

// Unlike the parser tests, these need a real QApplication for styles and message boxes.
QTEST_MAIN(TestStyleRegistry)
#include "tst_style_registry.moc"
