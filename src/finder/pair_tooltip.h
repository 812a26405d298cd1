#pragma once

#include <QString>

struct CharacterEntry;

// What hovering a pair in the chart tells: the character, its readings with the one it is charted under
// first, and its traditional forms when it has any. Rich text.
QString pairToolTip(const CharacterEntry &entry);
