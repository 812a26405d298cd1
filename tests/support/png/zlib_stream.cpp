/*
 * Makes and reads whole zlib streams in memory, each with a single buffer sized before zlib runs.
 * The compressors size theirs from zlib's own bounds and give an empty array on failure, while the
 * inflater keeps whatever came out before it stopped. Restart points are recorded as the byte
 * count zlib has written after each flush.
 */
#include "zlib_stream.h"

#include "png_bytes.h"

#include <zlib.h>

QByteArray zlibCompress(QByteArrayView raw, int level)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.data()),
                  uLong(raw.size()), level) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

QByteArray zlibCompressWithRestarts(QByteArrayView raw, qsizetype rawLine, const QList<quint32> &rows,
                                    std::vector<RestartPoint> *points, int level, Flush flush)
{
    z_stream z{};
    if (deflateInit(&z, level) != Z_OK)
        return {};
    // The bound covers a stream finished in one go; each flush adds bytes of its own, hence 64
    // spare for each.
    QByteArray out(qsizetype(deflateBound(&z, uLong(raw.size())) + 64 * (rows.size() + 1)), 0);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i <= rows.size(); ++i) {
        const bool last = i == rows.size();
        // `rows` must ascend and lie within the raw data, or `end - at` goes negative and wraps in
        // the cast.
        const qsizetype end = last ? raw.size() : qsizetype(rows[i]) * rawLine;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.data() + at));
        z.avail_in = uInt(end - at);
        const int mode = last ? Z_FINISH : flush == Flush::Full ? Z_FULL_FLUSH : Z_SYNC_FLUSH;
        if (deflate(&z, mode) != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) {
            deflateEnd(&z);
            return {};
        }
        if (!last && points)
            points->push_back({rows[i], quint32(z.total_out)});
        at = end;
    }
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

Inflated zlibInflate(QByteArrayView stream, qsizetype limit, int windowBits)
{
    Inflated r;
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return r;
    r.out.resize(limit);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef *>(r.out.data());
    z.avail_out = uInt(limit);
    r.ended = inflate(&z, Z_FINISH) == Z_STREAM_END;
    // Cut to what was really written, so a damaged stream still yields its good beginning.
    r.out.resize(qsizetype(z.total_out));
    r.unused = qsizetype(z.avail_in);
    inflateEnd(&z);
    return r;
}
