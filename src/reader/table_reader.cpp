/*
 * Walks a binary file held in memory, handing out pointers into the buffer instead of copies. Each
 * take() moves the position on, so sections have to be taken in file order. checkCharacters()
 * establishes the ascending order that the binary search in findCode() depends on.
 */
#include "table_reader.h"

#include "core/app_error.h"
#include "core/code_point.h"
#include "core/embedded_resource.h"

const uchar *TableReader::take(quint64 bytes, const QString &what)
{
    // Compared as unsigned before the cast to qsizetype below, so a huge length cannot turn
    // negative and pass.
    if (bytes > quint64(left()))
        fail(QStringLiteral("文件在第 %1 字节处就结束了，%2不全").arg(m_data.size()).arg(what));
    const auto *start = reinterpret_cast<const uchar *>(m_data.constData()) + m_position;
    m_position += qsizetype(bytes);
    return start;
}

void TableReader::fail(const QString &why) const
{
    throw AppError(QStringLiteral("%1无法读取：%2。").arg(m_file, why));
}

void TableReader::checkStarts(const uchar *starts, quint32 count, quint32 end, bool strict,
                              const QString &what) const
{
    quint32 previous = 0;
    for (quint32 i = 0; i <= count; ++i) {
        const quint32 at = u32At(starts, i);
        // With count 3 and end 10, the starts 0, 4, 4, 10 pass, the middle range being empty;
        // strict refuses them at the second 4.
        if ((i == 0 && at != 0) || at < previous || (strict && i > 0 && at == previous) || at > end)
            fail(QStringLiteral("%1的第 %2 个起点 %3 不在顺序或范围之内").arg(what).arg(i + 1).arg(at));
        previous = at;
    }
    if (previous != end)
        fail(QStringLiteral("%1的最后一个起点是 %2，应为 %3").arg(what).arg(previous).arg(end));
}

void TableReader::checkCharacters(const uchar *codes, quint32 begin, quint32 end) const
{
    for (quint32 i = begin; i < end; ++i) {
        const quint32 code = u32At(codes, i);
        if (!namesCharacter(code))
            fail(QStringLiteral("字表第 %1 项 %2 不是可用的字符").arg(i + 1).arg(codePointName(code)));
        if (i > begin && code <= u32At(codes, i - 1))
            fail(QStringLiteral("字表第 %1 项 %2 没有按码位排序").arg(i + 1).arg(codePointName(code)));
    }
}

quint32 TableReader::findCode(const uchar *codes, quint32 begin, quint32 end, quint32 code)
{
    const quint32 last = end;
    while (begin < end) {
        const quint32 middle = begin + (end - begin) / 2;
        if (u32At(codes, middle) < code)
            begin = middle + 1;
        else
            end = middle;
    }
    // The search has moved end, so the original bound kept in last is what reports a missing code.
    return begin < last && u32At(codes, begin) == code ? begin : last;
}

QByteArray TableReader::embedded(const QString &path, const QString &what)
{
    bool found = false;
    QByteArray data = embeddedResource(path, &found);
    if (!found)
        throw AppError(QStringLiteral("本程序缺少%1（%2）。").arg(what, path));
    return data;
}
