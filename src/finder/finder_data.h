#pragma once

#include <QByteArray>
#include <QString>

class CharacterIndex;
class CharacterMatcher;

// The finder's data, read from the tables embedded with the charts on first use and kept for the run.
// Null when the program carries no such tables or they are damaged; error then tells why.
const CharacterIndex *finderIndex(QString *error = nullptr);
const CharacterMatcher *finderMatcher(QString *error = nullptr);

// The index of a chart set (viewer/chart_catalogue.h), read on first use: the same characters in the
// same order as the default index, with that set's boxes and cell kinds. The default set's is
// finderIndex(). Null, with the reason in error, when the program carries no index of the set or it is
// damaged.
const CharacterIndex *finderIndex(const QString &set, QString *error = nullptr);
