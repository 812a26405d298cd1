// Compiles the Windows resource script with Debian's MinGW windres and reads back what a Windows build
// of the program would carry: the icon group, the manifest and the version record.

#include "res_reader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString sourceDir = QStringLiteral(QUILLORY_SOURCE_DIR);

// An unreadable file gives the same empty array as an empty one, so callers have to check the
// content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives "type/name", such as 14/MAINICON or 3/1, the form holdsOnlyTheProgramResources() compares.
QString describe(const Resource &r)
{
    return u"%1/%2"_s.arg(r.type.toString(), r.name.toString());
}

// Every element of a manifest as "path {attributes}", attributes sorted, namespaces spelled out.
QStringList manifestOutline(const QByteArray &xml, QString *error)
{
    QStringList outline;
    // Stack of the open elements: pushed at each start tag and popped at each end tag, so its
    // joined text is the current path.
    QStringList path;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.append(u"{%1}%2"_s.arg(reader.namespaceUri(), reader.name()));
            QStringList attributes;
            // Namespace declarations are not among these attributes; they show only through the
            // resolved names in the path.
            for (const QXmlStreamAttribute &a : reader.attributes())
                attributes.append(u"%1=%2"_s.arg(a.qualifiedName(), a.value()));
            // Sorting keeps the order in which the manifest writes its attributes from mattering.
            attributes.sort();
            outline.append(path.join(u'/') + u" {"_s + attributes.join(u' ') + u'}');
        } else if (reader.isEndElement()) {
            path.removeLast();
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            outline.append(path.join(u'/') + u" text "_s + reader.text().toString());
        }
    }
    // The error is written only on failure, so the caller passes an empty string and checks that
    // it stayed empty.
    if (reader.hasError())
        *error = reader.errorString();
    return outline;
}

} // namespace

// Compiles the script once in initTestCase(); the tests then only read the parsed entries and the
// committed icon. If that setup fails, Qt Test runs none of them.
class TestWindowsResources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void holdsOnlyTheProgramResources();
    void iconGroup_data();
    void iconGroup();
    void manifest();
    void fixedVersion_data();
    void fixedVersion();
    void versionStrings();

private:
    const Resource *find(int type, const ResId &name) const;
    VersionNode versionRecord() const;

    // find() returns pointers into this list, so it must not change once the tests have started.
    QList<Resource> m_resources;
    // The committed .ico file, against which iconGroup() compares the compiled images byte for
    // byte.
    QByteArray m_ico;
};

void TestWindowsResources::initTestCase()
{
    const QString windres = QStringLiteral(QUILLORY_WINDRES);
    QVERIFY2(!windres.isEmpty(), "x86_64-w64-mingw32-windres was not found when the build was configured "
                                 "(Debian package binutils-mingw-w64-x86-64)");
    // Deleted with its contents when this function returns, so the output has to be read into
    // memory before that.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString res = dir.filePath(u"quillory.res"_s);
    // The host compiler preprocesses: the script needs no Windows headers, so MinGW's gcc is not required.
    QProcess process;
    // -E stops the compiler after preprocessing, and -xc makes it treat the script as C whatever
    // its suffix. RC_INVOKED is the macro resource compilers define, so the script sees what it
    // would see under one.
    process.start(windres, {u"--preprocessor=%1"_s.arg(QStringLiteral(QUILLORY_PREPROCESSOR)),
                            u"--preprocessor-arg=-E"_s, u"--preprocessor-arg=-xc"_s,
                            u"--preprocessor-arg=-DRC_INVOKED"_s,
                            u"--include-dir=%1/packaging/windows"_s.arg(sourceDir),
                            u"--include-dir=%1/assets/icon"_s.arg(sourceDir),
                            u"--input=%1"_s.arg(QStringLiteral(QUILLORY_RC_FILE)), u"--output-format=res"_s,
                            u"--output=%1"_s.arg(res)});
    // Also false when windres could not be started, not only after the 60 seconds.
    QVERIFY(process.waitForFinished(60000));
    // The exit code means something only after a normal exit, so both are checked.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());

    QString error;
    QVERIFY2(readResFile(readAll(res), &m_resources, &error), qPrintable(error));
    m_ico = readAll(sourceDir + u"/assets/icon/quillory.ico"_s);
    // A 6-byte header and five 16-byte entries make 86 bytes; anything longer lets iconGroup()
    // read all five directory entries.
    QVERIFY(m_ico.size() > 6 + 5 * 16);
}

// Returns the first entry of that type and name whatever its language, or null. A name given as
// text needs number -1, as readId() stores it, or the comparison fails.
const Resource *TestWindowsResources::find(int type, const ResId &name) const
{
    for (const Resource &r : m_resources) {
        if (r.type.number == type && r.name == name)
            return &r;
    }
    return nullptr;
}

// Never reports failure directly: a missing record gives an empty node and a damaged one a warning
// and whatever was read. Callers therefore check the key or the blocks before going deeper.
VersionNode TestWindowsResources::versionRecord() const
{
    VersionNode root;
    const Resource *version = find(ResTypeVersion, {1, {}});
    if (!version)
        return root;
    QString error;
    if (!readVersionNode(version->data, &root, &error))
        qWarning("%s", qPrintable(error));
    return root;
}

void TestWindowsResources::holdsOnlyTheProgramResources()
{
    QStringList found;
    for (const Resource &r : m_resources)
        found.append(describe(r));
    // Both lists are sorted as text, which puts "3/1" after "24/1"; file order does not matter.
    found.sort();
    // Five icon images, their group, the manifest and the version record; nothing else.
    QStringList expected = {u"14/MAINICON"_s, u"16/1"_s, u"24/1"_s};
    for (int id = 1; id <= 5; ++id)
        expected.append(u"3/%1"_s.arg(id));
    expected.sort();
    QCOMPARE(found, expected);
}

// Index is the position in the icon directory, so the rows also fix the order, largest image
// first.
void TestWindowsResources::iconGroup_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::newRow("first, 128") << 0 << 128;
    QTest::newRow("64") << 1 << 64;
    QTest::newRow("48") << 2 << 48;
    QTest::newRow("32") << 3 << 32;
    QTest::newRow("last, 16") << 4 << 16;
}

// Follows one directory entry of the group to its image by id, then compares that image with the
// same entry of the .ico file.
void TestWindowsResources::iconGroup()
{
    QFETCH(int, index);
    QFETCH(int, size);
    const Resource *group = find(ResTypeGroupIcon, {-1, u"MAINICON"_s});
    QVERIFY(group);
    const QByteArray &g = group->data;
    QCOMPARE(readLe16(g, 0), 0);
    QCOMPARE(readLe16(g, 2), 1); // icons, not cursors
    QCOMPARE(readLe16(g, 4), 5);
    // Checked before the entries are read, since readLe16() and readLe32() have no bounds checks.
    // The total is 6 + 70 = 76 bytes.
    QCOMPARE(g.size(), 6 + 5 * 14);

    // GRPICONDIRENTRY: width, height, colours, reserved, planes, bit count, bytes, image id.
    const qsizetype entry = 6 + 14 * index;
    // The cast to quint8 matters for 128, which a signed char would turn into -128.
    QCOMPARE(int(quint8(g[entry])), size);
    QCOMPARE(int(quint8(g[entry + 1])), size);
    QCOMPARE(int(quint8(g[entry + 2])), 0);
    QCOMPARE(readLe16(g, entry + 4), 1);
    QCOMPARE(readLe16(g, entry + 6), 32);
    // The last field of a group entry is the id of the icon resource, where an .ico entry has a
    // file offset.
    const Resource *image = find(ResTypeIcon, {readLe16(g, entry + 12), {}});
    QVERIFY(image);
    QCOMPARE(qsizetype(readLe32(g, entry + 8)), image->data.size());

    // An uncompressed 32-bit bitmap of that size, the very image of the committed icon.
    const QByteArray &bmp = image->data;
    // 40 is the size of a BITMAPINFOHEADER, which also rules out a PNG-compressed image.
    QCOMPARE(readLe32(bmp, 0), 40u);
    QCOMPARE(int(readLe32(bmp, 4)), size);
    // Icon bitmaps state twice their height because the transparency mask follows the colour rows:
    // 256 for the 128 image.
    QCOMPARE(int(readLe32(bmp, 8)), 2 * size);
    QCOMPARE(readLe16(bmp, 12), 1);
    QCOMPARE(readLe16(bmp, 14), 32);
    QCOMPARE(readLe32(bmp, 16), 0u);
    // Entries in the .ico file take 16 bytes, not 14, because they end in a 32-bit offset. Size is
    // at 8 and offset at 12, so index 2 starts at 38.
    const qsizetype icoEntry = 6 + 16 * index;
    QCOMPARE(bmp, m_ico.mid(readLe32(m_ico, icoEntry + 12), readLe32(m_ico, icoEntry + 8)));
}

// Compares the whole outline in document order, so an added, missing or moved element fails, as
// does any text between tags.
void TestWindowsResources::manifest()
{
    const Resource *manifest = find(ResTypeManifest, {1, {}});
    QVERIFY(manifest);
    QString error;
    const QStringList outline = manifestOutline(manifest->data, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString v1 = u"{urn:schemas-microsoft-com:asm.v1}"_s;
    const QString v3 = u"{urn:schemas-microsoft-com:asm.v3}"_s;
    const QString assembly = v1 + u"assembly"_s;
    const QString dependency = assembly + u'/' + v1 + u"dependency/"_s + v1 + u"dependentAssembly"_s;
    const QString trust = assembly + u'/' + v3 + u"trustInfo"_s;
    const QString privileges = trust + u'/' + v3 + u"security/"_s + v3 + u"requestedPrivileges"_s;
    const QStringList expected = {
        assembly + u" {manifestVersion=1.0}"_s,
        assembly + u'/' + v1 + u"dependency {}"_s,
        dependency + u" {}"_s,
        dependency + u'/' + v1 +
            u"assemblyIdentity {language=* name=Microsoft.Windows.Common-Controls processorArchitecture=* "
            "publicKeyToken=6595b64144ccf1df type=win32 version=6.0.0.0}"_s,
        trust + u" {}"_s,
        trust + u'/' + v3 + u"security {}"_s,
        privileges + u" {}"_s,
        privileges + u'/' + v3 + u"requestedExecutionLevel {level=asInvoker uiAccess=false}"_s,
    };
    QCOMPARE(outline, expected);
}

void TestWindowsResources::fixedVersion_data()
{
    // VS_FIXEDFILEINFO, by offset.
    QTest::addColumn<int>("offset");
    // Unsigned, because the signature is above the largest int.
    QTest::addColumn<uint>("expected");
    QTest::newRow("signature") << 0 << 0xFEEF04BDu;
    // The third part of the version does not fit one 16-bit field: 1.0.2014041 is recorded as 1, 0, 2014, 41.
    const QStringList parts = QStringLiteral(QUILLORY_VERSION).split(u'.');
    // Also guards the indexing below: on a mismatch the function returns before it touches parts.
    QCOMPARE(parts.size(), 3);
    const uint high = (parts[0].toUInt() << 16) | parts[1].toUInt();
    // 2014041 / 1000 = 2014 goes in the upper half and the remainder 41 in the lower, giving
    // 131989545. The quotient must stay below 65536 to fit.
    const uint low = ((parts[2].toUInt() / 1000) << 16) | (parts[2].toUInt() % 1000);
    QTest::newRow("file version, major and minor") << 8 << high;
    QTest::newRow("file version, third part") << 12 << low;
    QTest::newRow("product version, major and minor") << 16 << high;
    QTest::newRow("product version, third part") << 20 << low;
    QTest::newRow("no flags") << 28 << 0u;
    QTest::newRow("32-bit Windows") << 32 << 4u;
    QTest::newRow("application") << 36 << 1u;
    QTest::newRow("no subtype") << 40 << 0u;
}

void TestWindowsResources::fixedVersion()
{
    QFETCH(int, offset);
    QFETCH(uint, expected);
    const VersionNode root = versionRecord();
    QCOMPARE(root.key, u"VS_VERSION_INFO"_s);
    // The full structure is 52 bytes; with that settled, even the last row, 4 bytes at offset 40,
    // lies inside it.
    QCOMPARE(root.value.size(), 52);
    QCOMPARE(readLe32(root.value, offset), expected);
}

// Goes down the tree level by level; each comparison ensures that the next child() or first()
// finds something.
void TestWindowsResources::versionStrings()
{
    const VersionNode root = versionRecord();
    QStringList blocks;
    for (const VersionNode &c : root.children)
        blocks.append(c.key);
    // Once this holds, neither child() call below can return null.
    QCOMPARE(blocks, QStringList({u"StringFileInfo"_s, u"VarFileInfo"_s}));

    // One table, US English with code page 1252, holding the two versions and nothing else.
    const VersionNode *strings = root.child(u"StringFileInfo"_s);
    QCOMPARE(strings->children.size(), 1);
    const VersionNode &table = strings->children.first();
    // The key is hexadecimal text, whose letters may be in either case: 0409 is the language and
    // 04E4 is 1252.
    QCOMPARE(table.key.toUpper(), u"040904E4"_s);
    QStringList values;
    for (const VersionNode &s : table.children)
        values.append(s.key + u'=' + s.text());
    // Adjacent literals join into one; the empty one at the end is there to carry the _s suffix,
    // which cannot be attached to a macro name.
    QCOMPARE(values,
             QStringList({u"FileVersion=" QUILLORY_VERSION ""_s, u"ProductVersion=" QUILLORY_VERSION ""_s}));

    const VersionNode *vars = root.child(u"VarFileInfo"_s);
    QCOMPARE(vars->children.size(), 1);
    QCOMPARE(vars->children.first().key, u"Translation"_s);
    // Two little-endian numbers, 0x0409 and 0x04E4: the same language and code page as in the
    // table key above.
    QCOMPARE(vars->children.first().value, QByteArray::fromHex("0904e404"));
}

QTEST_APPLESS_MAIN(TestWindowsResources)
#include "tst_windows_resources.moc"
