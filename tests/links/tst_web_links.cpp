/*
 * Checks how the web addresses are composed from a site base, a key and a version, and how they
 * reach the opener. One table drives the three functions that take an explicit base; a second test
 * compares the forms without a base with the values compiled in as macros. Host extraction has its
 * own table. The last test installs a recording opener in place of the real one, and has to remove
 * it again before its local list goes away.
 */
#include "links/url_opener.h"
#include "links/web_links.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Table column that tells composesFromAnyBase() which of the three address functions a row
// exercises.
enum class Link { Update, OnlineEdition, Handicrafts };

// Has no trailing slash: the expected addresses supply the slash after the host themselves.
const QString shippedBase = u"https://www.velmora.example"_s;

} // namespace

// Lets a Link travel through the table's QMetaType-based columns. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Link)

class TestWebLinks : public QObject {
    Q_OBJECT

private slots:
    void composesFromAnyBase_data();
    void composesFromAnyBase();
    void usesTheConfiguredSettings();
    void siteHost_data();
    void siteHost();
    void openerSeesEveryClick();
};

void TestWebLinks::composesFromAnyBase_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    QTest::newRow("update, shipped version") << Link::Update << shippedBase << u"1.0.2014041"_s
                                             << u"https://www.velmora.example/?qq=quillory1.0.2014041"_s;
    QTest::newRow("online edition, shipped version")
        << Link::OnlineEdition << shippedBase << u"1.0.2014041"_s
        << u"https://www.velmora.example/Data/Quillory/?qq=quillory1.0.2014041"_s;
    QTest::newRow("handicrafts") << Link::Handicrafts << shippedBase << u"1.0.2014041"_s
                                 << u"https://www.velmora.example/Links/Go.asp?ID=MjE"_s;

    // Another version text in the hidden field travels in both product addresses.
    QTest::newRow("update, other version") << Link::Update << shippedBase << u"2.5.2020123"_s
                                           << u"https://www.velmora.example/?qq=quillory2.5.2020123"_s;
    QTest::newRow("online edition, other version")
        << Link::OnlineEdition << shippedBase << u"2.5.2020123"_s
        << u"https://www.velmora.example/Data/Quillory/?qq=quillory2.5.2020123"_s;
    // With no version the address simply ends after the key.
    QTest::newRow("update, empty version")
        << Link::Update << shippedBase << QString() << u"https://www.velmora.example/?qq=quillory"_s;
    // Nothing is escaped: whatever the field holds goes out as typed.
    QTest::newRow("update, version not escaped")
        << Link::Update << shippedBase << u"1.0 beta&x=#1"_s
        << u"https://www.velmora.example/?qq=quillory1.0 beta&x=#1"_s;

    // Another site: every address follows it, with the paths' case kept.
    QTest::newRow("update, other site") << Link::Update << u"http://example.org:8080"_s << u"1.0.2014041"_s
                                        << u"http://example.org:8080/?qq=quillory1.0.2014041"_s;
    QTest::newRow("online edition, other site")
        << Link::OnlineEdition << u"http://example.org:8080"_s << u"1.0.2014041"_s
        << u"http://example.org:8080/Data/Quillory/?qq=quillory1.0.2014041"_s;
    // The version is empty here because handicraftsAddress() takes only the base; its ID is the
    // same for every site.
    QTest::newRow("handicrafts, other site") << Link::Handicrafts << u"http://example.org:8080"_s << QString()
                                             << u"http://example.org:8080/Links/Go.asp?ID=MjE"_s;
}

void TestWebLinks::composesFromAnyBase()
{
    QFETCH(Link, link);
    QFETCH(QString, base);
    QFETCH(QString, version);
    QFETCH(QString, expected);

    // The key is fixed, so rows vary only base and version: "quillory" and "1.0.2014041" join
    // without a separator as qq=quillory1.0.2014041.
    const QString key = u"quillory"_s;
    switch (link) {
    case Link::Update:
        QCOMPARE(updatePageAddress(base, key, version), expected);
        break;
    case Link::OnlineEdition:
        QCOMPARE(onlineEditionAddress(base, key, version), expected);
        break;
    case Link::Handicrafts:
        QCOMPARE(handicraftsAddress(base), expected);
        break;
    }
}

// The overloads without a base must give the configured site followed by the same paths as the
// table above.
void TestWebLinks::usesTheConfiguredSettings()
{
    const QString base = QStringLiteral(CONFIGURED_SITE_BASE);
    QCOMPARE(siteBase(), base);
    QCOMPARE(updatePageAddress(u"quillory", u"1.0.2014041"), base + u"/?qq=quillory1.0.2014041"_s);
    QCOMPARE(onlineEditionAddress(u"quillory", u"1.0.2014041"),
             base + u"/Data/Quillory/?qq=quillory1.0.2014041"_s);
    QCOMPARE(handicraftsAddress(), base + u"/Links/Go.asp?ID=MjE"_s);
    QCOMPARE(donationAddress(), QStringLiteral(CONFIGURED_DONATION_PAGE));

    // The leading :: is required: inside this class plain siteHost names the test slot, which
    // hides the free function.
    const QString host = ::siteHost();
    QVERIFY(!host.isEmpty());
    // Holds only if the configured base has a scheme and nothing after the host, not even a slash.
    QVERIFY2(base.endsWith(u"://"_s + host), qPrintable(host));
}

void TestWebLinks::siteHost_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("host");

    QTest::newRow("shipped site") << shippedBase << u"www.velmora.example"_s;
    QTest::newRow("plain http") << u"http://example.org"_s << u"example.org"_s;
    QTest::newRow("port kept") << u"http://example.org:8080"_s << u"example.org:8080"_s;
    // Guards against going through QUrl, which lower-cases host names.
    QTest::newRow("case kept") << u"http://Velmora.Example"_s << u"Velmora.Example"_s;
    QTest::newRow("path dropped") << u"https://example.org/site"_s << u"example.org"_s;
    // Without "://" the text is taken as starting with the host.
    QTest::newRow("no scheme") << u"example.org"_s << u"example.org"_s;
}

void TestWebLinks::siteHost()
{
    QFETCH(QString, base);
    QFETCH(QString, host);
    QCOMPARE(::siteHost(base), host);
}

void TestWebLinks::openerSeesEveryClick()
{
    QStringList opened;
    // The lambda holds a reference to the local list, so it must not stay installed after this
    // function returns.
    setUrlOpener([&opened](const QString &address) {
        opened << address;
        return true;
    });
    const QString update = updatePageAddress(u"quillory", u"1.0.2014041");

    // Repeated clicks are neither merged nor limited, and each address arrives untouched.
    openUrl(update);
    openUrl(update);
    openUrl(donationAddress());
    openUrl(update);
    // The space must not become %20, nor %41 be decoded to A.
    openUrl(u"http://example.org/?qq=a b&c=%41"_s);
    // Done before the comparison, because a failing QCOMPARE returns at once and would leave the
    // lambda with a dangling reference.
    setUrlOpener({});

    QCOMPARE(opened,
             QStringList({update, update, donationAddress(), update, u"http://example.org/?qq=a b&c=%41"_s}));
}

QTEST_APPLESS_MAIN(TestWebLinks)
#include "tst_web_links.moc"
