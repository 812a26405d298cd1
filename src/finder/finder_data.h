#pragma once

#include <QByteArray>
#include <QString>

class CharacterIndex;
class CharacterMatcher;

// The finder's data, read from the tables embedded with the charts on first use and kept for the run.
// Null when the program carries no such tables or they are damaged; error then tells why.
const CharacterIndex *finderIndex(QString *error = nullptr);
const CharacterMatcher *finderMatcher(QString *error = nullptr);
