/*
 * Feeds the style parser good and damaged input and checks either the error text or the definition
 * that comes back. The input is put together with the StyleText helpers; a bad file is typically a
 * good one with a single thing changed, so the expected message can be tied to that change.
 * rejects_data() builds the table and Qt Test then runs rejects() once per row. The tests share no
 * state, and some go through the packed file while others hand plain text to parseStyleText().
 */
#include "style/style_file.h"
#include "style_text.h"

#include <QTest>

using namespace StyleText;

namespace {

// Works on its own copy of the list, so the caller's lines stay as they were. A prefix that
// matches nothing gives the list back unchanged; a row built from it would then hold a good file
// and fail in rejects().
QStringList replaced(QStringList lines, const QString &prefix, const QString &with)
{
    for (QString &line : lines) {
        if (line.startsWith(prefix))
            line = with;
    }
    return lines;
}

// The " =" at the end of the prefix matters: "Highlight =" removes that one role, while plain
// "Highlight" would also take out a longer key such as HighlightedText.
QStringList without(QStringList lines, const QString &prefix)
{
    lines.removeIf([&](const QString &line) { return line.startsWith(prefix); });
    return lines;
}

} // namespace

class TestStyleFile : public QObject {
    Q_OBJECT

private slots:
    void rejects_data();
    void rejects();
    void readsAGoodFile();
    void groupEntriesOverrideOnlyTheirGroup();
    void sheetIsKeptVerbatimWithColoursFilledIn();
    void acceptsWindowsLineEnds();
};

void TestStyleFile::rejects_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");

    const QByteArray stream = zlibStream(valid().toUtf8());
    const QByteArray header(StyleFileHeader);

    // The container.
    QTest::newRow("empty file") << QByteArray() << "header";
    // The stream behind the wrong header is intact, so the header alone must cause the refusal.
    QTest::newRow("older header") << QByteArray("VCL_STYLE 1.0") + stream << "header";
    QTest::newRow("header in lower case") << QByteArray("vcl_style 2.0") + stream << "header";
    QTest::newRow("header cut short") << QByteArray("VCL_STYLE 2") << "header";
    QTest::newRow("header only") << header << "ends early";
    QTest::newRow("stream cut in half") << header + stream.left(stream.size() / 2) << "ends early";
    // A zlib stream ends in a four-byte checksum. Without those bytes the text can still be
    // unpacked completely, so the parser has to insist on the end of the stream and not just on
    // having got some text.
    QTest::newRow("stream without checksum") << header + stream.chopped(4) << "ends early";
    QTest::newRow("raw text, not compressed") << header + valid().toUtf8() << "invalid compressed data";
    QByteArray flipped = stream;
    // XOR with a non-zero value is certain to change the byte. The middle of the stream is used to
    // stay clear of the zlib header in front and the checksum at the end.
    flipped[flipped.size() / 2] = char(flipped.at(flipped.size() / 2) ^ 0x5a);
    QTest::newRow("stream damaged inside") << header + flipped << "invalid compressed data";
    QTest::newRow("bytes after the stream") << header + stream + "xyz"
                                            << "after the compressed stream";
    // The bytes 0xff and 0xfe never occur in UTF-8. Compression is in order here, so the error
    // must come from decoding the text.
    QTest::newRow("text not UTF-8") << header + zlibStream(QByteArray("[style]\nname = \xff\xfe\n"))
                                    << "UTF-8";

    // The text inside.
    const auto text = [](const QString &t) { return pack(t); };
    QTest::newRow("no name") << text(valid(QString())) << "no name";
    QTest::newRow("unknown section") << text(valid().replace(u"[look]"_qs, u"[looks]"_qs))
                                     << "unknown section 'looks'";
    // Expects the line number in the message too, which counts from 1.
    QTest::newRow("entry before any section") << text(u"name = X\n"_qs + valid()) << "line 1: expected key";
    QTest::newRow("line without =") << text(compose(u"X"_qs, paletteLines() << u"Window #000000"_qs,
                                                    lookLines(), {}))
                                    << "expected key";
    QTest::newRow("unknown style key")
        << text(valid().replace(u"name = "_qs, u"title = "_qs)) << "unknown style key 'title'";
    QTest::newRow("unknown palette role")
        << text(compose(u"X"_qs, paletteLines() << u"Frame = #000000"_qs, lookLines(), {}))
        << "unknown palette role 'Frame'";
    QTest::newRow("unknown colour group")
        << text(compose(u"X"_qs, paletteLines() << u"Asleep.Text = #000000"_qs, lookLines(), {}))
        << "unknown colour group";
    QTest::newRow("palette role missing")
        << text(compose(u"X"_qs, without(paletteLines(), u"Highlight ="_qs), lookLines(), {}))
        << "palette role 'Highlight' not set";
    // Active.Text alone does not count as setting Text: the bare entry is what gives the remaining
    // groups their colour.
    QTest::newRow("role set for one group only")
        << text(compose(u"X"_qs, replaced(paletteLines(), u"Text ="_qs, u"Active.Text = #eeeeee"_qs),
                        lookLines(), {}))
        << "palette role 'Text' not set";
    // QColor itself understands both "black" and the short form "#000", so this row and the next
    // hold the parser to the stricter six-digit form.
    QTest::newRow("colour by name")
        << text(compose(u"X"_qs, replaced(paletteLines(), u"Window ="_qs, u"Window = black"_qs), lookLines(),
                        {}))
        << "bad colour 'black'";
    QTest::newRow("short hex colour")
        << text(compose(u"X"_qs, replaced(paletteLines(), u"Window ="_qs, u"Window = #000"_qs), lookLines(),
                        {}))
        << "bad colour '#000'";
    QTest::newRow("bad look colour") << text(compose(
                                            u"X"_qs, paletteLines(),
                                            replaced(lookLines(), u"panel ="_qs, u"panel = #12345g"_qs), {}))
                                     << "bad colour '#12345g'";
    QTest::newRow("look key missing")
        << text(compose(u"X"_qs, paletteLines(), without(lookLines(), u"focus ="_qs), {}))
        << "look key 'focus' not set";
    QTest::newRow("unknown look key")
        << text(compose(u"X"_qs, paletteLines(), lookLines() << u"glow = #ffffff"_qs, {}))
        << "unknown look key 'glow'";
    QTest::newRow("size not a number")
        << text(compose(u"X"_qs, paletteLines(), replaced(lookLines(), u"radius ="_qs, u"radius = 3px"_qs),
                        {}))
        << "bad size '3px'";
    // "-1" does parse as an integer, unlike "3px" above, so this row needs a range check and not
    // just a number check.
    QTest::newRow("negative size") << text(compose(u"X"_qs, paletteLines(),
                                                   replaced(lookLines(), u"radius ="_qs, u"radius = -1"_qs),
                                                   {}))
                                   << "bad size '-1'";
    QTest::newRow("sheet names an unknown colour")
        << text(compose(u"X"_qs, paletteLines(), lookLines(), u"QWidget { color: @ruby; }"_qs))
        << "unknown colour '@ruby'";
    // section() with 0, 0 keeps what stands before the first "[sheet]", so the marker goes along
    // with its content. An empty sheet is a different matter: groupEntriesOverrideOnlyTheirGroup()
    // passes one and expects success.
    QTest::newRow("no sheet section") << text(valid().section(u"[sheet]"_qs, 0, 0)) << "no [sheet] section";
}

void TestStyleFile::rejects()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, why);

    QString error;
    QVERIFY(!parseStyleFile(file, &error));
    // Looks for a part of the message, so the parser is free to add details such as the line
    // number around it.
    QVERIFY2(error.contains(why), qPrintable(error));
}

void TestStyleFile::readsAGoodFile()
{
    QString error;
    const std::optional<StyleDefinition> style = parseStyleFile(pack(valid(u"Night Slate"_qs)), &error);
    QVERIFY2(style, qPrintable(error));
    QCOMPARE(style->name, u"Night Slate"_qs);
    QCOMPARE(style->palette.color(QPalette::Active, QPalette::Window), QColor(0x20, 0x20, 0x20));
    // The colour comes from the bare Highlight entry, which shows that such an entry reaches the
    // Disabled group as well.
    QCOMPARE(style->palette.color(QPalette::Disabled, QPalette::Highlight), QColor(0xaa, 0x00, 0x22));
    QCOMPARE(style->look.panel, QColor(0x12, 0x13, 0x14));
    QCOMPARE(style->look.scrollArrow, QColor(0xcc, 0xcc, 0xcc));
    QCOMPARE(style->look.radius, 3);
    QCOMPARE(style->look.scrollBarExtent, 16);
    QCOMPARE(style->look.caretWidth, 2);
}

void TestStyleFile::groupEntriesOverrideOnlyTheirGroup()
{
    // The override stands before the bare role it refines: order in the file must not matter.
    QStringList palette = paletteLines();
    palette.prepend(u"Inactive.Highlight = #552233"_qs);
    palette.append(u"Disabled.ButtonText = #999999"_qs);
    const auto style = parseStyleText(compose(u"X"_qs, palette, lookLines(), {}));
    QVERIFY(style);
    QCOMPARE(style->palette.color(QPalette::Active, QPalette::Highlight), QColor(0xaa, 0x00, 0x22));
    QCOMPARE(style->palette.color(QPalette::Inactive, QPalette::Highlight), QColor(0x55, 0x22, 0x33));
    // Disabled has no entry of its own for Highlight, so it keeps the bare colour although
    // Inactive was overridden.
    QCOMPARE(style->palette.color(QPalette::Disabled, QPalette::Highlight), QColor(0xaa, 0x00, 0x22));
    QCOMPARE(style->palette.color(QPalette::Active, QPalette::ButtonText), QColor(0xff, 0xff, 0xff));
    QCOMPARE(style->palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(0x99, 0x99, 0x99));
}

void TestStyleFile::sheetIsKeptVerbatimWithColoursFilledIn()
{
    // Holds text that could be mistaken for a comment or a section mark. The @ cases:
    // "@accentText" must be read as one name and not as "@accent" plus "Text"; "a@2x" stays
    // because a digit follows; in "@@panel@accent" the first @ stays and the two names after it
    // are filled in; the last @ has nothing behind it and stays.
    const QString sheet = u"# not a comment here\n"
                          "#View, QLabel#Title { background: @panel; color: @accentText; }\n"
                          "QToolTip { border: 1px solid @accent; } [looks] = 1\n"
                          "QLabel { image: url(a@2x.png); } @@panel@accent @"_qs;
    const auto style = parseStyleText(compose(u"X"_qs, paletteLines(), lookLines(), sheet));
    QVERIFY(style);
    // Only @ followed by a letter names a colour; the name ends where letters and digits do.
    QCOMPARE(style->styleSheet, u"# not a comment here\n"
                                "#View, QLabel#Title { background: #121314; color: #ffffff; }\n"
                                "QToolTip { border: 1px solid #aa0022; } [looks] = 1\n"
                                "QLabel { image: url(a@2x.png); } @#121314#aa0022 @"_qs);
}

void TestStyleFile::acceptsWindowsLineEnds()
{
    QString text = valid();
    // Every line end becomes CR LF before packing. The name must then come out without a trailing
    // CR, and the sheet, otherwise kept verbatim, must have lost its CRs too.
    text.replace(u'\n', u"\r\n"_qs);
    QString error;
    const auto style = parseStyleFile(QByteArray(StyleFileHeader) + zlibStream(text.toUtf8()), &error);
    QVERIFY2(style, qPrintable(error));
    QCOMPARE(style->name, u"Night Slate"_qs);
    QVERIFY(!style->styleSheet.contains(u'\r'));
}

// No application object is created, so parsing must work without one.
QTEST_APPLESS_MAIN(TestStyleFile)
#include "tst_style_file.moc"
