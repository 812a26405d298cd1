#include "png/pixel_buffers.h"
#include "png/png_decoder.h"

#include "support/png/png_builder.h"

#include <QTest>

#include <cstring>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace PngBuilder;

namespace {

constexpr size_t MiB = size_t(1) << 20;

// Whether the pages under [block, block + bytes) are still mapped into the process.
bool isMapped(const void *block, size_t bytes)
{
#if defined(Q_OS_LINUX)
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(block) / page * page;
    std::vector<unsigned char> pages((reinterpret_cast<uintptr_t>(block) + bytes - start + page - 1) / page);
    return mincore(reinterpret_cast<void *>(start), reinterpret_cast<uintptr_t>(block) + bytes - start,
                   pages.data()) == 0;
#else
    Q_UNUSED(block);
    Q_UNUSED(bytes);
    return true;
#endif
}

// An RGBA image whose decoded pixels (400 x 300 x 4 bytes) are far above the heap threshold.
QByteArray largeFixture()
{
    return encode(randomPixels(400, 300, 6, 11, true), {0, 1, 2});
}

} // namespace

class TestPixelBuffers : public QObject {
    Q_OBJECT

private slots:
    void init() { PixelBuffers::trim(); }
    void cleanup() { PixelBuffers::trim(); }

    void blocksAreAlignedAndWhole_data();
    void blocksAreAlignedAndWhole();
    void smallBlocksAreNotKept();
    void releasedBlockIsReused();
    void onlyTheLargerBlockIsKept();
    void tooSmallKeptBlockIsGivenBackFirst();
    void decodedImageGivesItsMemoryBack();
    void failedDecodeGivesItsMemoryBack();
};

void TestPixelBuffers::blocksAreAlignedAndWhole_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::newRow("one byte") << qulonglong(1);
    QTest::newRow("small image") << qulonglong(13 * 9 * 4);
    QTest::newRow("just below the mapping threshold") << qulonglong(256 * 1024 - 1);
    QTest::newRow("at the mapping threshold") << qulonglong(256 * 1024);
    QTest::newRow("largest chart") << qulonglong(692 * 2015 * 4 + 2015);
}

// Every byte asked for is there to write (the sanitized build checks the edges).
void TestPixelBuffers::blocksAreAlignedAndWhole()
{
    QFETCH(qulonglong, bytes);
    unsigned char *block = PixelBuffers::acquire(size_t(bytes));
    QVERIFY(block);
    QCOMPARE(reinterpret_cast<uintptr_t>(block) % 64, uintptr_t(0));
    std::memset(block, 0xa5, size_t(bytes));
    QCOMPARE(block[0], 0xa5);
    QCOMPARE(block[bytes - 1], 0xa5);
    PixelBuffers::release(block);
}

void TestPixelBuffers::smallBlocksAreNotKept()
{
    PixelBuffers::release(PixelBuffers::acquire(1000));
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));
    PixelBuffers::release(nullptr);
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));
}

void TestPixelBuffers::releasedBlockIsReused()
{
    unsigned char *first = PixelBuffers::acquire(3 * MiB);
    QVERIFY(first);
    std::memset(first, 1, 3 * MiB);
    PixelBuffers::release(first);
    QVERIFY(PixelBuffers::keptBytes() >= 3 * MiB);

    // A smaller or equal request takes the kept block and leaves nothing kept.
    unsigned char *second = PixelBuffers::acquire(2 * MiB);
    QCOMPARE(second, first);
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));
    PixelBuffers::release(second);
}

void TestPixelBuffers::onlyTheLargerBlockIsKept()
{
    unsigned char *small = PixelBuffers::acquire(1 * MiB);
    unsigned char *large = PixelBuffers::acquire(3 * MiB);
    QVERIFY(small && large);

    PixelBuffers::release(small);
    PixelBuffers::release(large);
    QVERIFY(PixelBuffers::keptBytes() >= 3 * MiB);
    QVERIFY2(!isMapped(small, 1 * MiB), "the smaller block was not given back");
    QVERIFY(isMapped(large, 3 * MiB));

    // The same the other way round: a smaller block released after a larger one goes.
    small = PixelBuffers::acquire(1 * MiB);
    QCOMPARE(small, large); // the kept block, large enough
    unsigned char *other = PixelBuffers::acquire(2 * MiB);
    QVERIFY(other && other != large);
    PixelBuffers::release(small);
    PixelBuffers::release(other);
    QVERIFY(PixelBuffers::keptBytes() >= 3 * MiB);
    QVERIFY2(!isMapped(other, 2 * MiB), "the smaller block was kept");
}

void TestPixelBuffers::tooSmallKeptBlockIsGivenBackFirst()
{
    unsigned char *kept = PixelBuffers::acquire(1 * MiB);
    PixelBuffers::release(kept);
    unsigned char *larger = PixelBuffers::acquire(4 * MiB);
    QVERIFY(larger);
    // The system may place the new block over the old one's pages, but only once they were given back.
    const bool reusedItsPages = kept >= larger && kept + 1 * MiB <= larger + 4 * MiB;
    QVERIFY2(reusedItsPages || !isMapped(kept, 1 * MiB), "a kept block too small to use was still held");
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));
    std::memset(larger, 2, 4 * MiB);
    PixelBuffers::release(larger);

    PixelBuffers::trim();
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));
    QVERIFY(!isMapped(larger, 4 * MiB));
}

// The image owns its block: dropping the image returns it, and the next decode of that size reuses it.
void TestPixelBuffers::decodedImageGivesItsMemoryBack()
{
    const QByteArray file = largeFixture();
    PngResult first = decodePng(file);
    QVERIFY2(first, qPrintable(first.error));
    const uchar *bits = first.image.constBits();
    QCOMPARE(PixelBuffers::keptBytes(), size_t(0));

    const QImage expected = first.image.copy();
    first.image = QImage();
    QVERIFY(PixelBuffers::keptBytes() >= size_t(400 * 300 * 4));

    const PngResult second = decodePng(file);
    QVERIFY2(second, qPrintable(second.error));
    QCOMPARE(second.image.constBits(), bits);
    QCOMPARE(second.image, expected);
}

void TestPixelBuffers::failedDecodeGivesItsMemoryBack()
{
    QByteArray file = largeFixture();
    const RawChunk idat = listChunks(file).at(1);
    QCOMPARE(idat.type, QByteArray("IDAT"));
    // A wrong Adler-32 fails only after every pixel was inflated into the block.
    file[idat.end() - 5] = char(file[idat.end() - 5] ^ 1);
    fixCrc(file, idat.offset);

    const PngResult result = decodePng(file);
    QVERIFY(!result);
    QCOMPARE(result.error, QStringLiteral("Adler-32 checksum error in image data"));
    QVERIFY(PixelBuffers::keptBytes() >= size_t(400 * 300 * 4));
}

QTEST_GUILESS_MAIN(TestPixelBuffers)
#include "tst_pixel_buffers.moc"
