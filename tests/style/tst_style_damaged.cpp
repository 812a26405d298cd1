#include "core/app_error.h"
#include "style/style_registry.h"

#include <QFile>
#include <QTest>

// Linked with the damaged style resource that the refusing test build of the program carries.
class TestStyleDamaged : public QObject {
    Q_OBJECT

private slots:
    void refusesTheEmbeddedFile()
    {
        QVERIFY(QFile::exists(QStringLiteral(":/VCLSTYLE/RUBYGRAPHITE")));
        StyleRegistry registry;
        try {
            registry.registerResources();
            QFAIL("the damaged style file was accepted");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to load style 'RUBYGRAPHITE'"));
        }
        QVERIFY(registry.names().isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestStyleDamaged)
#include "tst_style_damaged.moc"
