#pragma once

#include <QString>
#include <QtGlobal>

// Whether a code point read from one of the program's data files can name a character: a Unicode scalar
// value and no control character.
inline bool namesCharacter(quint32 code)
{
    return code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
           !(code >= 0x7F && code < 0xA0);
}

// A code point as a damage message names it: U+4E00.
inline QString codePointName(quint32 code)
{
    return QStringLiteral("U+%1").arg(
        QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}
