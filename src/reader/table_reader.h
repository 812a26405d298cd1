#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// Reads the sections of the reader's binary files (the language model, the poem index) in place, one
// after another; every failure is an AppError that names the file and what is wrong with it.
class TableReader {
public:
    // file: what the user is told could not be read, e.g. "诗词索引".
    TableReader(const QByteArray &data, QString file) : m_data(data), m_file(std::move(file)) {}

    qsizetype left() const { return m_data.size() - m_position; }
    // The next bytes, which the file must hold: what names them in the message when it does not.
    const uchar *take(quint64 bytes, const QString &what);
    quint32 u32(const QString &what) { return u32At(take(4, what), 0); }

    [[noreturn]] void fail(const QString &why) const;

    // Starts of count ranges (count + 1 of them) that begin at 0, never fall (with strict, always
    // rise) and end at the table's size, so that every range lies inside it.
    void checkStarts(const uchar *starts, quint32 count, quint32 end, bool strict, const QString &what) const;
    // The code points of a vocabulary's entries [begin, end): characters, in ascending order.
    void checkCharacters(const uchar *codes, quint32 begin, quint32 end) const;

    static quint16 u16At(const uchar *p, quint64 i) { return qFromLittleEndian<quint16>(p + 2 * i); }
    static quint32 u32At(const uchar *p, quint64 i) { return qFromLittleEndian<quint32>(p + 4 * i); }
    // The program's own copy of a file, read in place from the executable; throws AppError naming what
    // when the program lacks it.
    static QByteArray embedded(const QString &path, const QString &what);
    // Where code stands among the ascending u32 codes [begin, end), or end.
    static quint32 findCode(const uchar *codes, quint32 begin, quint32 end, quint32 code);

private:
    const QByteArray &m_data;
    QString m_file;
    qsizetype m_position = 0;
};
