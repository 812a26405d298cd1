/*
 * Makes broken copies of a good PNG and pairs them with the message the decoder has to give. The
 * entries in kinds() locate a chunk with find and cut, patch or insert bytes in a copy, or they
 * take out the zlib stream or the raw rows and wrap a changed version in new chunks. The CRC
 * decides which check is hit: an entry aimed at a check behind the CRC repairs it or builds a new
 * chunk, while a CRC entry leaves the mismatch in place.
 */
#include "png_damage.h"

#include "png_builder.h"

using namespace Qt::StringLiterals;
using namespace PngBuilder;

namespace PngDamage {
namespace {

const QString truncated = u"Truncated PNG data"_s;
// The explicit length, 7 + 1 + 7 = 15, keeps the NUL between keyword and text, where a C string
// would end.
const QByteArray textBody("Comment\0damaged", 15);

// Takes the first chunk of the type, or with `last` the last one that has data: for IDAT lengths
// 100, 50 and 0 that is the 50-byte one, so that a flipped data byte has something to hit. An
// empty chunk is taken only when none was found before it. If the type is absent, the result has
// an empty type and offset 0.
RawChunk find(const QByteArray &png, const char *type, bool last = false)
{
    RawChunk found;
    for (const RawChunk &c : listChunks(png)) {
        if (c.type == type && (last || found.type.isEmpty()) && (c.length() > 0 || found.type.isEmpty()))
            found = c;
    }
    return found;
}

QByteArray insertAt(const QByteArray &png, qsizetype at, const QByteArray &what)
{
    QByteArray out = png;
    out.insert(at, what);
    return out;
}

// The argument must be one whole chunk, since its last byte is taken as the low byte of the CRC.
QByteArray brokenCrc(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk.at(chunk.size() - 1) ^ 0x01);
    return chunk;
}

Damaged flipCrcOf(const QByteArray &png, const char *type)
{
    const RawChunk c = find(png, type);
    QByteArray out = png;
    out[c.end() - 1] = char(out.at(c.end() - 1) ^ 0x80);
    return {out, u"CRC error in chunk %1"_s.arg(QLatin1StringView(type))};
}

// The concatenated image data, and the file rebuilt around new image data in one IDAT where the old
// ones were.
QByteArray imageData(const QByteArray &png)
{
    return joinedImageData(listChunks(png));
}

// The entries of `idatChunks` are whole chunks, with length and CRC, and need not be IDATs. They
// all go where the first old IDAT stood, and later ones are dropped; an empty list leaves a file
// without image data. Other chunks are copied byte for byte, CRC included.
QByteArray withImageData(const QByteArray &png, const QList<QByteArray> &idatChunks)
{
    QByteArray out = png.left(8);
    bool placed = false;
    for (const RawChunk &c : listChunks(png)) {
        if (c.type != "IDAT") {
            out += png.mid(c.offset, c.end() - c.offset);
        } else if (!placed) {
            for (const QByteArray &chunk : idatChunks)
                out += chunk;
            placed = true;
        }
    }
    return out;
}

// Gives the rows still filtered, for an image that is not interlaced: a 3 x 2 RGBA image needs 2 *
// (3 * 4 + 1) = 26 bytes, one filter byte a row included. Unless the stream ended with exactly
// that size, the result is empty.
QByteArray rawRows(const QByteArray &png)
{
    const RawChunk header = find(png, "IHDR");
    const quint32 width = readU32(png, header.dataOffset());
    const quint32 height = readU32(png, header.dataOffset() + 4);
    const int channels = channelsOf(png.at(header.dataOffset() + 9));
    const qsizetype size = qsizetype(height) * (qsizetype(width) * channels + 1);
    const Inflated raw = zlibInflate(imageData(png), size);
    return raw.ended && raw.out.size() == size ? raw.out : QByteArray();
}

// The rows are compressed again and chunk() computes a matching CRC, so the damage lies in the
// rows and not in the layers around them.
Damaged withRawRows(const QByteArray &png, const QByteArray &raw, const QString &expected)
{
    return {withImageData(png, {chunk("IDAT", zlibCompress(raw))}), expected};
}

Damaged withStream(const QByteArray &png, const QByteArray &stream, const QString &expected)
{
    return {withImageData(png, {chunk("IDAT", stream)}), expected};
}

// Sets one IHDR byte field (or a 32-bit field when `wide`) and fixes its CRC.
QByteArray withHeaderField(const QByteArray &png, int at, quint32 value, bool wide)
{
    const RawChunk header = find(png, "IHDR");
    QByteArray out = png;
    if (wide)
        writeU32(out, header.dataOffset() + at, value);
    else
        out[header.dataOffset() + at] = char(value);
    fixCrc(out, header.offset);
    return out;
}

quint32 headerU32(const QByteArray &png, int at)
{
    return readU32(png, find(png, "IHDR").dataOffset() + at);
}

// `at` counts from the start of the zlib stream: 0 and 1 are its header, 2 is the first deflate
// byte. The first IDAT must be long enough to hold that byte. The CRC is made right again so that
// the change gets as far as the decompressor.
Damaged editFirstImageData(const QByteArray &png, qsizetype at, char (*edit)(char), const QString &expected)
{
    const RawChunk c = find(png, "IDAT");
    QByteArray out = png;
    out[c.dataOffset() + at] = edit(out.at(c.dataOffset() + at));
    fixCrc(out, c.offset);
    return {out, expected};
}

// The first existing ancillary chunk that is private, or else any ancillary chunk.
RawChunk existingAncillary(const QByteArray &png)
{
    RawChunk any;
    for (const RawChunk &c : listChunks(png)) {
        // Bit 0x20 makes a letter lower case: in the first letter it means ancillary, in the
        // second private. A qlRS chunk passes both tests and is returned at once, while tEXt is
        // only remembered in case no private chunk follows.
        if ((c.type.at(0) & 0x20) && (c.type.at(1) & 0x20))
            return c;
        if ((c.type.at(0) & 0x20) && any.type.isEmpty())
            any = c;
    }
    return any;
}

} // namespace

// The list is built on the first call and shared afterwards, so the reference stays valid. Entries
// are plain function pointers, which is why the lambdas capture nothing. The last field is true
// for the entries that go through rawRows and compress again.
const QList<Kind> &kinds()
{
    static const QList<Kind> all = {
        {"empty file",
         [](const QByteArray &) {
             return Damaged{QByteArray(), u"Not a PNG file (no data)"_s};
         },
         false},
        {"bad signature",
         [](const QByteArray &png) {
             QByteArray out = png;
             out[1] = 'Q';
             return Damaged{out, u"Not a PNG file (bad signature)"_s};
         },
         false},
        {"cut in signature",
         [](const QByteArray &png) {
             // The five bytes left match the signature, so this counts as cut data and not as a
             // bad signature.
             return Damaged{png.left(5), truncated};
         },
         false},
        {"cut in IHDR",
         [](const QByteArray &png) {
             return Damaged{png.left(8 + 8 + 6), truncated};
         },
         false},
        {"cut in first IDAT",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IDAT");
             return Damaged{png.left(c.dataOffset() + c.length() / 2), truncated};
         },
         false},
        {"cut in last IDAT's CRC",
         [](const QByteArray &png) {
             return Damaged{png.left(find(png, "IDAT", true).end() - 2), truncated};
         },
         false},
        {"no IEND",
         [](const QByteArray &png) {
             // The cut falls between two chunks, so everything left is whole and only the missing
             // IEND shows that the file is short.
             return Damaged{png.left(find(png, "IEND").offset), truncated};
         },
         false},
        {"cut in IEND's CRC",
         [](const QByteArray &png) {
             return Damaged{png.left(png.size() - 1), truncated};
         },
         false},
        {"CRC of IHDR", [](const QByteArray &png) { return flipCrcOf(png, "IHDR"); }, false},
        {"CRC of first IDAT",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IDAT");
             QByteArray out = png;
             // Here the data changes and the stored CRC stays, the reverse of flipCrcOf.
             out[c.dataOffset() + c.length() / 2] = char(out.at(c.dataOffset() + c.length() / 2) ^ 0x10);
             return Damaged{out, u"CRC error in chunk IDAT"_s};
         },
         false},
        {"CRC of last IDAT",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IDAT", true);
             QByteArray out = png;
             out[c.dataOffset() + c.length() - 1] = char(out.at(c.dataOffset() + c.length() - 1) ^ 0x01);
             return Damaged{out, u"CRC error in chunk IDAT"_s};
         },
         false},
        {"CRC of IEND", [](const QByteArray &png) { return flipCrcOf(png, "IEND"); }, false},
        {"CRC of an existing ancillary chunk",
         [](const QByteArray &png) {
             const RawChunk c = existingAncillary(png);
             // `applies` is false here, so a caller can tell this from a damaged file that happens
             // to be empty.
             if (c.type.isEmpty())
                 return Damaged{{}, {}, false};
             QByteArray out = png;
             out[c.end() - 2] = char(out.at(c.end() - 2) ^ 0x04);
             return Damaged{out, u"CRC error in chunk %1"_s.arg(QLatin1StringView(c.type))};
         },
         false},
        {"CRC of tEXt before IDAT",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, find(png, "IHDR").end(), brokenCrc(chunk("tEXt", textBody))),
                            u"CRC error in chunk tEXt"_s};
         },
         false},
        {"CRC of private chunk before IDAT",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, find(png, "IHDR").end(), brokenCrc(chunk("prVt", "private"))),
                            u"CRC error in chunk prVt"_s};
         },
         false},
        {"CRC of private chunk after IDAT",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, find(png, "IEND").offset, brokenCrc(chunk("prVt", "private"))),
                            u"CRC error in chunk prVt"_s};
         },
         false},
        {"unknown critical chunk",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, find(png, "IHDR").end(), chunk("CrIt", "critical")),
                            u"Unknown critical chunk 'CrIt'"_s};
         },
         false},
        {"unknown critical chunk after IDAT",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, find(png, "IEND").offset, chunk("ZZZZ", {})),
                            u"Unknown critical chunk 'ZZZZ'"_s};
         },
         false},
        {"chunk type not letters",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IDAT");
             QByteArray out = png;
             // Byte 5 of the chunk is the second letter of the type, after four length bytes, so
             // IDAT becomes I1AT. The CRC covers the type and has to be redone.
             out[c.offset + 5] = '1';
             fixCrc(out, c.offset);
             return Damaged{out, u"Invalid chunk type"_s};
         },
         false},
        {"chunk length over 2^31-1",
         [](const QByteArray &png) {
             QByteArray out = png;
             // This is 2^31, one more than a chunk length may be. The CRC is left alone because
             // fixCrc would trust the new length and reach far past the end of the file.
             writeU32(out, find(png, "IDAT").offset, 0x80000000u);
             return Damaged{out, u"Invalid chunk length"_s};
         },
         false},
        {"IHDR not first",
         [](const QByteArray &png) {
             return Damaged{insertAt(png, 8, chunk("tEXt", textBody)), u"Missing IHDR chunk"_s};
         },
         false},
        {"second IHDR",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IHDR");
             return Damaged{insertAt(png, c.end(), png.mid(c.offset, c.end() - c.offset)),
                            u"Duplicate IHDR chunk"_s};
         },
         false},
        {"IHDR width 0",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 0, 0, true),
                            u"Invalid image size 0 x %1"_s.arg(headerU32(png, 4))};
         },
         false},
        {"IHDR height 0",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 4, 0, true),
                            u"Invalid image size %1 x 0"_s.arg(headerU32(png, 0))};
         },
         false},
        {"IHDR width 2^31",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 0, 0x80000000u, true),
                            u"Invalid image size 2147483648 x %1"_s.arg(headerU32(png, 4))};
         },
         false},
        {"IHDR bit depth 3",
         [](const QByteArray &png) {
             const int type = png.at(find(png, "IHDR").dataOffset() + 9);
             return Damaged{withHeaderField(png, 8, 3, false),
                            u"Invalid bit depth 3 for colour type %1"_s.arg(type)};
         },
         false},
        {"IHDR colour type 5",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 9, 5, false), u"Invalid colour type 5"_s};
         },
         false},
        {"IHDR compression method 1",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 10, 1, false), u"Invalid compression method 1"_s};
         },
         false},
        {"IHDR filter method 1",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 11, 1, false), u"Invalid filter method 1"_s};
         },
         false},
        {"IHDR interlace method 2",
         [](const QByteArray &png) {
             return Damaged{withHeaderField(png, 12, 2, false), u"Invalid interlace method 2"_s};
         },
         false},
        {"size 2^31-1 squared",
         [](const QByteArray &png) {
             // Both are the largest value a PNG size field may hold, so each passes by itself, and
             // it is the product, just under 2^62 pixels, that must be refused.
             return Damaged{withHeaderField(withHeaderField(png, 0, 0x7fffffff, true), 4, 0x7fffffff, true),
                            u"Image too large (2147483647 x 2147483647 pixels)"_s};
         },
         false},
        {"row size over 2^32",
         [](const QByteArray &png) {
             // At four bytes a pixel the row takes 1073741825 * 4 = 4294967300 bytes, which would
             // wrap to 4 in 32 bits.
             return Damaged{withHeaderField(withHeaderField(png, 0, 0x40000001, true), 4, 1, true),
                            u"Image too large (1073741825 x 1 pixels)"_s};
         },
         false},
        {"header larger than the data",
         [](const QByteArray &png) {
             // Under the size cap, but far more than the compressed data can hold.
             return Damaged{withHeaderField(withHeaderField(png, 0, 8000, true), 4, 8000, true),
                            u"Not enough image data"_s};
         },
         false},
        {"zlib method 9",
         [](const QByteArray &png) {
             // The low four bits of the first byte are the compression method, 8 for deflate; the
             // window size above them is kept, so 0x78 becomes 0x79.
             return editFirstImageData(
                 png, 0, [](char cmf) { return char((cmf & 0xf0) | 9); },
                 u"Invalid zlib header in image data"_s);
         },
         false},
        {"zlib preset dictionary",
         [](const QByteArray &png) {
             const RawChunk c = find(png, "IDAT");
             QByteArray out = png;
             const int cmf = quint8(out.at(c.dataOffset()));
             int flg = (quint8(out.at(c.dataOffset() + 1)) & 0xc0) | 0x20;
             // The two header bytes, read as one big-endian number, must be a multiple of 31. From
             // 78 9c, flg starts as 0xa0; 30880 % 31 is 4, so 27 is added, giving 78 bb, or 30907
             // = 31 * 997. At most 31 is added to five zero bits, so the dictionary bit 0x20 stays
             // set.
             flg += 31 - (cmf * 256 + flg) % 31;
             out[c.dataOffset() + 1] = char(flg);
             fixCrc(out, c.offset);
             return Damaged{out, u"Invalid zlib header in image data"_s};
         },
         false},
        {"reserved deflate block type",
         [](const QByteArray &png) {
             // Bits 1 and 2 of the first deflate byte are the block type; setting both gives type
             // 3, which deflate reserves.
             return editFirstImageData(
                 png, 2, [](char b) { return char(b | 0x06); }, u"Invalid compressed data"_s);
         },
         false},
        {"bad Adler-32",
         [](const QByteArray &png) {
             QByteArray stream = imageData(png);
             stream[stream.size() - 1] = char(stream.at(stream.size() - 1) ^ 0x01);
             return withStream(png, stream, u"Adler-32 checksum error in image data"_s);
         },
         false},
        {"no Adler-32",
         [](const QByteArray &png) {
             // The Adler-32 is the last four bytes of the stream, so the deflate data before it
             // stays whole.
             return withStream(png, imageData(png).chopped(4), u"Truncated compressed data (no Adler-32)"_s);
         },
         false},
        {"bytes after the zlib stream",
         [](const QByteArray &png) {
             return withStream(png, imageData(png) + "xy", u"Extra compressed data"_s);
         },
         false},
        {"compressed stream cut short",
         [](const QByteArray &png) {
             const QByteArray stream = imageData(png);
             return withStream(png, stream.left(stream.size() / 2), u"Invalid compressed data"_s);
         },
         false},
        {"one byte of image data missing",
         [](const QByteArray &png) {
             return withRawRows(png, rawRows(png).chopped(1), u"Not enough image data"_s);
         },
         true},
        {"one byte of image data too many",
         [](const QByteArray &png) {
             return withRawRows(png, rawRows(png) + '\0', u"Too much image data"_s);
         },
         true},
        {"filter type 5",
         [](const QByteArray &png) {
             QByteArray raw = rawRows(png);
             const quint32 height = headerU32(png, 4);
             const qsizetype row = height > 1 ? 1 : 0;
             // The size divided by the height is the row length, filter byte included: with 26
             // bytes and 2 rows, byte 13 is set.
             raw[row * (raw.size() / height)] = 5;
             return withRawRows(png, raw, u"Invalid filter type 5 in row %1"_s.arg(row));
         },
         true},
        {"no IDAT",
         [](const QByteArray &png) {
             return Damaged{withImageData(png, {}), u"Missing image data (no IDAT chunk)"_s};
         },
         false},
        {"IDAT chunks not consecutive",
         [](const QByteArray &png) {
             const QByteArray stream = imageData(png);
             const qsizetype half = stream.size() / 2;
             // Both halves get a right CRC and would still join into the full stream; only the
             // tEXt between them breaks the rule that IDATs stand together.
             return Damaged{withImageData(png, {chunk("IDAT", stream.left(half)), chunk("tEXt", textBody),
                                                chunk("IDAT", stream.mid(half))}),
                            u"Misplaced IDAT chunk"_s};
         },
         false},
        {"IEND with data",
         [](const QByteArray &png) {
             return Damaged{png.left(find(png, "IEND").offset) + chunk("IEND", "x"),
                            u"Invalid IEND chunk length"_s};
         },
         false},
    };
    return all;
}

} // namespace PngDamage
