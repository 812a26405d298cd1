#include "links/url_opener.h"
#include "links/web_links.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The desktop's opener, as the program uses it, with a stand-in xdg-open first on the PATH that
// writes down each command line it gets.
class TestDesktopOpener : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reachesXdgOpenUnchanged_data();
    void reachesXdgOpenUnchanged();
    void everyClickOpensAgain();

private:
    QStringList recorded() const;

    QTemporaryDir m_dir;
    QString m_log;
};

void TestDesktopOpener::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log = m_dir.filePath(u"opened.log"_s);

    // One line per run, written at once so that runs side by side cannot interleave: the number of
    // arguments, then the first one.
    QFile script(m_dir.filePath(u"xdg-open"_s));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "printf '%s %s\\n' \"$#\" \"$1\" >> \"$OPENED_LOG\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));

    qputenv("OPENED_LOG", QFile::encodeName(m_log));
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
    // These would be asked only if xdg-open were missing; clear them so no real browser can start.
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");

    // A test opener in place before must not stick: an empty one puts the desktop's back.
    setUrlOpener([](const QString &) { return true; });
    setUrlOpener({});
}

QStringList TestDesktopOpener::recorded() const
{
    QFile log(m_log);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestDesktopOpener::reachesXdgOpenUnchanged_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("update page") << updatePageAddress(u"quillory", u"1.0.2014041");
    QTest::newRow("online edition") << onlineEditionAddress(u"quillory", u"1.0.2014041");
    QTest::newRow("handicrafts") << handicraftsAddress();
    QTest::newRow("donation page") << donationAddress();
    QTest::newRow("plain http site") << updatePageAddress(u"http://example.org", u"quillory", u"1.0.2014041");
}

void TestDesktopOpener::reachesXdgOpenUnchanged()
{
    QFETCH(QString, address);

    const qsizetype before = recorded().size();
    QVERIFY(openUrl(address));
    QTRY_COMPARE(recorded().size(), before + 1);
    QCOMPARE(recorded().mid(before), QStringList{u"1 "_s + address});
}

void TestDesktopOpener::everyClickOpensAgain()
{
    const QString address = handicraftsAddress();
    const qsizetype before = recorded().size();

    // Each click waits for nothing; the runs are only counted once all three have finished.
    openUrl(address);
    openUrl(address);
    openUrl(address);
    QTRY_COMPARE(recorded().size(), before + 3);
    const QString run = u"1 "_s + address;
    QCOMPARE(recorded().mid(before), QStringList({run, run, run}));
}

QTEST_MAIN(TestDesktopOpener)
#include "tst_desktop_opener.moc"
