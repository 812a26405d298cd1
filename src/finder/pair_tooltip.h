#pragma once

#include <QString>

struct CharacterEntry;

// What hovering a pair in the chart tells: the character, its readings with the one it is charted under
// first, its traditional forms (the main sense's first) and variants when it has any, and the form the
// cursive glyph shows when it is not the character; on a chart set whose hand lacks the character, that
// the slate form is the default hand's; on a regular-script stand-in, why it stands in. set: the key of the
// chart set the entry is of. Rich text.
QString pairToolTip(const CharacterEntry &entry, const QString &set);

// The line of "繁体：…" and "异体：…" for a character, or nothing when it has no other form. separator
// goes between the forms of one list.
QString formListsNote(const CharacterEntry &entry, QChar separator);

// One line naming the form a cell's own cursive glyph shows (a traditional form, a variant called one,
// or the glyph of the needed form taken instead), or nothing when the glyph shows the character itself
// or the cell is no glyph of its hand's.
QString drawnFormNote(const CharacterEntry &cell);

// "写作“為”" or, for a variant, "写作异体“衹”": how a hand's form of the character is named.
QString writtenAs(const CharacterEntry &entry, const QString &form);

// One line for a cell of the set whose hand lacks the character: the hand lacks it, and the slate form
// on the chart is the default hand's.
QString borrowedFormNote(const QString &set);

// One line for a regular-script stand-in: the cursive font has no glyph for the character, or its glyph
// shows a form that does not suit it.
QString standInNote(const CharacterEntry &entry);
