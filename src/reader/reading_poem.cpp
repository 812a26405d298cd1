/*
 * Turns a reading's lines and characters into the nested lists findPoem() takes, one query entry
 * per read character.
 */
#include "reading_poem.h"

#include "reader/work_reader.h"

QList<PoemQueryLine> poemQuery(const Reading &reading)
{
    QList<PoemQueryLine> lines;
    for (const ReadLine &line : reading.lines) {
        PoemQueryLine query;
        for (const ReadCharacter &c : line.characters) {
            PoemQueryCharacter character;
            const auto add = [&character](const ReadAlternative &a) {
                const QList<uint> code = a.character.toUcs4();
                // Only the first code point of an alternative counts; an empty one adds nothing.
                if (!code.isEmpty())
                    character.candidates.append({char32_t(code.front()), a.probability});
            };
            if (c.chosen >= 0 && c.chosen < c.alternatives.size())
                add(c.reading());
            for (int n = 0; n < c.alternatives.size(); ++n) {
                if (n != c.chosen)
                    add(c.alternatives[n]);
            }
            // Appended even without candidates, so query positions keep matching the reading's
            // characters.
            query.append(character);
        }
        lines.append(query);
    }
    return lines;
}
