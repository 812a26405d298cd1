#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each room of src/ and its floor. A file may include its own room and any lower floor, never a room on
// its own floor or above, so that no include runs up and none closes a circle. The engine (up to sheets and
// reader; CMake builds it without Qt Widgets) knows no widget, and ui alone knows everything.
const QHash<QString, int> &floors()
{
    static const QHash<QString, int> table = {
        {u"core"_s, 0},   {u"png"_s, 1},    {u"hands"_s, 1},  {u"links"_s, 1},  {u"recognizer"_s, 1},
        {u"charts"_s, 2}, {u"index"_s, 3},  {u"sheets"_s, 4}, {u"reader"_s, 4}, {u"app"_s, 5},
        {u"style"_s, 5},  {u"viewer"_s, 6}, {u"finder"_s, 7}, {u"pad"_s, 7},    {u"ui"_s, 8},
    };
    return table;
}

struct Include {
    QString file; // relative to src/
    int line = 0;
    QString target; // as written: "room/name.h"
};

QList<Include> includesOf(const QString &srcDir)
{
    static const QRegularExpression quoted(u"^\\s*#\\s*include\\s+\"([^\"]+)\""_s);
    QList<Include> found;
    QDirIterator it(srcDir, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString relative = QDir(srcDir).relativeFilePath(path);
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QRegularExpressionMatch m = quoted.match(QString::fromUtf8(file.readLine()));
            if (m.hasMatch())
                found.append({relative, line, m.captured(1)});
        }
    }
    return found;
}

QString roomOf(const QString &path)
{
    return path.contains(u'/') ? path.section(u'/', 0, 0) : QString();
}

} // namespace

class TestIncludeFloors : public QObject {
    Q_OBJECT
private slots:
    void everyRoomHasAFloor();
    void noIncludeRunsUpOrAcross();
};

void TestIncludeFloors::everyRoomHasAFloor()
{
    const QStringList rooms =
        QDir(QStringLiteral(QUILLORY_SOURCE_DIR "/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!rooms.isEmpty());
    for (const QString &room : rooms)
        QVERIFY2(floors().contains(room), qPrintable(u"src/%1 has no floor in the table"_s.arg(room)));
}

void TestIncludeFloors::noIncludeRunsUpOrAcross()
{
    const QList<Include> includes = includesOf(QStringLiteral(QUILLORY_SOURCE_DIR "/src"));
    QVERIFY(includes.size() > 100);
    QStringList wrong;
    for (const Include &inc : includes) {
        const QString from = roomOf(inc.file);
        const QString to = roomOf(inc.target);
        // main.cpp stands above every room; a bare name is a file of the same room or generated.
        if (from.isEmpty() || to.isEmpty() || from == to || !floors().contains(to))
            continue;
        if (floors().value(to) >= floors().value(from))
            wrong << u"%1:%2 includes %3"_s.arg(inc.file).arg(inc.line).arg(inc.target);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

QTEST_APPLESS_MAIN(TestIncludeFloors)
#include "tst_include_floors.moc"
