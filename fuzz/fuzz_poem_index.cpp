// Feeds any bytes to the poem index's reader. It must never crash; a refused file must say why, and an
// index it accepts must give every poem's names and clauses and match a reading against itself.
#include "core/app_error.h"
#include "reader/poem_index.h"
#include "reader/poem_match.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const PoemIndex index(file);
        for (int p = 0; p < index.poemCount(); ++p) {
            (void)index.title(p);
            (void)index.author(p);
            (void)index.dynasty(p);
            for (int c = index.firstClause(p); c < index.firstClause(p + 1); ++c) {
                if (index.poemOfClause(c) != p || index.clauseText(c).isEmpty()) {
                    fprintf(stderr, "clause %d of poem %d\n", c, p);
                    abort();
                }
                (void)index.clauseMark(c);
            }
        }
        // The first poem read back, with a character no poem holds and one not recognised.
        PoemQueryLine line;
        for (int i = 0; i < index.poemLength(0) && i < 40; ++i)
            line.append({{{index.character(index.poemWord(0, i)), 0.9f}, {U'猫', 0.1f}}});
        line.append({{{U'\u0001', 1.0f}}});
        line.append(PoemQueryCharacter());
        const PoemMatch match = findPoem(index, {line});
        if (match.characters.size() != line.size()) {
            fprintf(stderr, "%lld aligned characters for %lld read\n", qlonglong(match.characters.size()),
                    qlonglong(line.size()));
            abort();
        }
    } catch (const AppError &error) {
        if (error.message().isEmpty()) {
            fprintf(stderr, "index refused without a message\n");
            abort();
        }
    }
    return 0;
}
