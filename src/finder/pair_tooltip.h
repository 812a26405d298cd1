#pragma once

#include <QString>

struct CharacterEntry;

// What hovering a pair in the chart tells: the character, its readings with the one it is charted under
// first, and its traditional forms when it has any; on a chart set whose hand lacks the character, that
// the slate form is the default hand's; on a regular-script stand-in, why it stands in. set: the key of the
// chart set the entry is of. Rich text.
QString pairToolTip(const CharacterEntry &entry, const QString &set);

// One line for a cell of the set whose hand lacks the character: the hand lacks it, and the slate form
// on the chart is the default hand's.
QString borrowedFormNote(const QString &set);

// One line for a regular-script stand-in: the cursive font has no glyph for the character, or its glyph
// shows a form that does not suit it.
QString standInNote(const CharacterEntry &entry);
