// Feeds small pictures of any content to the reader of whole works: the first two bytes give the width
// and height (1 to 128), the third the direction, the rest are grey levels in rows (repeated when short).
// It must never crash or hang; a picture it refuses must say why in words for the user, and a reading
// it gives must hold together and survive every edit. The seeds in corpus/reader are the test fixtures
// of tests/reader scaled down, blank paper and noise.
#include "core/app_error.h"
#include "reader/language_model.h"
#include "reader/work_reader.h"
#include "recognizer/recognizer.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "%s\n", what);
        abort();
    }
}

void checkReading(const Reading &reading, QSize size)
{
    int number = 0;
    for (int l = 0; l < reading.lines.size(); ++l)
        for (const ReadCharacter &c : reading.lines[l].characters) {
            check(c.number == number++ && c.line == l, "characters out of order");
            check(!c.alternatives.isEmpty() && c.alternatives.size() <= 10, "no alternatives");
            check(c.chosen >= 0 && c.chosen < c.alternatives.size(), "chosen out of range");
            check(QRect(QPoint(0, 0), size).contains(c.box), "a box outside the picture");
        }
    check(number == reading.characterCount(), "characters miscounted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Recognizer recognizer(Recognizer::embeddedWeights());
    static const LanguageModel model(LanguageModel::embeddedModel());
    if (size < 4)
        return 0;
    const int width = 1 + data[0] % 128, height = 1 + data[1] % 128;
    constexpr ReadingDirection directions[] = {
        ReadingDirection::Automatic, ReadingDirection::ColumnsRightToLeft, ReadingDirection::RowsLeftToRight,
        ReadingDirection::RowsRightToLeft};
    ReadOptions options;
    options.direction = directions[data[2] % 4];
    options.useLanguageModel = data[2] & 4;
    QImage picture(width, height, QImage::Format_Grayscale8);
    const uint8_t *levels = data + 3;
    const size_t count = size - 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.scanLine(y)[x] = levels[(size_t(y) * width + x) % count];

    const WorkReader reader(recognizer, &model);
    try {
        const std::optional<Reading> read = reader.read(picture, options);
        check(read.has_value(), "a reading with no cancel flag was cancelled");
        const Reading &reading = *read;
        checkReading(reading, picture.size());
        const int n = reading.characterCount();
        if (n == 0)
            return 0;
        const ReadCharacter &first = reading.character(0);
        checkReading(reader.choose(reading, 0, int(first.alternatives.size()) - 1), picture.size());
        const bool columns = reading.direction == ReadingDirection::ColumnsRightToLeft;
        const int middle = columns ? first.box.center().y() : first.box.center().x();
        checkReading(reader.split(reading, 0, middle), picture.size());
        checkReading(reader.merge(reading, 0), picture.size());
        checkReading(reader.moveEdge(reading, n - 1, false, middle), picture.size());
        checkReading(reader.moveEdge(reading, 0, true, columns ? height : width), picture.size());
        checkReading(reader.withDirection(reading, ReadingDirection::RowsRightToLeft), picture.size());
    } catch (const AppError &error) {
        check(!error.message().isEmpty(), "refused without a message");
    }
    return 0;
}
