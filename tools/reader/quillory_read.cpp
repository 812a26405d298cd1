// quillory-read [OPTIONS] FILE...: reads each picture as a whole work and prints its text in reading
// order, one line per column or row (under the file's name when there are several), then the poem it
// writes when one is found ("# 诗：title · dynasty · author"). With --truth, the character correct rate
// against the texts the pictures write, with and without the language model.
#include "core/app_error.h"
#include "reader/language_model.h"
#include "reader/poem_index.h"
#include "reader/reading_poem.h"
#include "reader/work_reader.h"
#include "recognizer/recognizer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The text goes out as UTF-8 whatever the locale is. The temporary byte array lives until the end
// of the statement, so the pointer handed to fputs stays valid for the call.
void print(FILE *stream, const QString &text)
{
    std::fputs(text.toUtf8().constData(), stream);
}

// Errors of a reading against the text it should be: the edit distance's substitutions, deletions
// (characters of the text not read) and insertions (characters read that the text lacks).
struct Errors {
    // The length N of the true text, not of the reading. It is the divisor of both rates, and a
    // rate over an N of 0 is given as 0.
    int characters = 0;
    int substituted = 0;
    int deleted = 0;
    int inserted = 0;
    // Adds counts, not rates, so a total over several pictures weighs each one by its length: 9 of
    // 10 right and 30 of 90 right make 39 of 100, not the mean of 90 % and 33 %.
    Errors &operator+=(const Errors &o)
    {
        characters += o.characters;
        substituted += o.substituted;
        deleted += o.deleted;
        inserted += o.inserted;
        return *this;
    }
    // Correct rate (N - S - D) / N and accurate rate (N - S - D - I) / N, as the text-line literature has
    // them.
    double correctRate() const
    {
        // With N = 10, one substitution, one deletion and three insertions this is (10 - 1 - 1) /
        // 10 = 0.8. Insertions do not lower it. The cast keeps the division from being done in
        // integers.
        return characters ? double(characters - substituted - deleted) / characters : 0;
    }
    // For the same counts (N = 10, S = 1, D = 1, I = 3) this is 0.5. Enough insertions make it
    // negative.
    double accurateRate() const
    {
        return characters ? double(characters - substituted - deleted - inserted) / characters : 0;
    }
};

// Fills an edit distance table over all prefixes of both texts, then walks back from the full
// texts to count each kind of step. For truth 春眠不覺 and reading 春眼不 the distance is 2: 覺 is
// deleted, 眠 is substituted, and 春 and 不 match, so the correct rate is 2 / 4. Time and memory grow
// with the product of the two lengths.
Errors compare(const QList<uint> &truth, const QList<uint> &read)
{
    const qsizetype n = truth.size(), m = read.size();
    // Costs and, per cell, which step got there: 0 match/substitute, 1 delete, 2 insert.
    std::vector<int> cost(size_t((n + 1) * (m + 1))), from(cost.size());
    // Row i stands for the first i characters of the truth, column j for the first j characters
    // read. Rows lie one after another, each m + 1 cells wide.
    auto at = [&](qsizetype i, qsizetype j) { return size_t(i * (m + 1) + j); };
    for (qsizetype i = 0; i <= n; ++i)
        for (qsizetype j = 0; j <= m; ++j) {
            // Against an empty prefix only one kind of step is possible: insertions along the top
            // row, deletions down the first column. These marks also keep the walk back from
            // stepping below index 0. The mark of cell (0, 0) is not used, since the walk ends
            // there.
            if (i == 0 || j == 0) {
                cost[at(i, j)] = int(i + j);
                from[at(i, j)] = i == 0 ? 2 : 1;
                continue;
            }
            // Row and column 0 are the empty prefixes, so cell (i, j) compares characters i - 1
            // and j - 1. The comparison adds 1 for a substitution and 0 for a match.
            const int diagonal = cost[at(i - 1, j - 1)] + (truth[i - 1] != read[j - 1]);
            const int deleted = cost[at(i - 1, j)] + 1, inserted = cost[at(i, j - 1)] + 1;
            const int best = std::min({diagonal, deleted, inserted});
            cost[at(i, j)] = best;
            // On a tie the diagonal wins, then the deletion. The order changes the correct rate
            // but not the accurate one: truth AB read as CA counts as two substitutions, rate 0,
            // though one insertion and one deletion would cost the same and give 0.5. Keep it, or
            // rates stop being comparable with earlier ones.
            from[at(i, j)] = best == diagonal ? 0 : best == deleted ? 1 : 2;
        }
    Errors errors;
    errors.characters = int(n);
    // Each step lowers i, j or both, so the loop ends at (0, 0).
    for (qsizetype i = n, j = m; i > 0 || j > 0;) {
        const int step = from[at(i, j)];
        if (step == 0) {
            // A diagonal step may be a match, which adds nothing.
            errors.substituted += truth[i - 1] != read[j - 1];
            --i;
            --j;
        } else if (step == 1) {
            ++errors.deleted;
            --i;
        } else {
            ++errors.inserted;
            --j;
        }
    }
    return errors;
}

// Keeps the Han characters alone, so line breaks, the slashes of the truth table and punctuation
// do not count as errors. Working in UCS-4 makes a character outside the basic plane one item, not
// two surrogates.
QList<uint> hanzi(const QString &text)
{
    QList<uint> out;
    for (const uint c : text.toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            out.append(c);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reads pictures of whole works of calligraphy."));
    parser.addHelpOption();
    const QCommandLineOption direction(
        {QStringLiteral("d"), QStringLiteral("direction")},
        QStringLiteral("columns (right to left), rows, rows-rtl (an old plaque) or auto (the default)."),
        QStringLiteral("DIRECTION"), QStringLiteral("auto"));
    const QCommandLineOption plain(QStringLiteral("no-language-model"),
                                   QStringLiteral("Read with the recognizer and the shapes alone."));
    const QCommandLineOption modelFile(
        QStringLiteral("language-model"),
        QStringLiteral("Use this language model file instead of the program's."), QStringLiteral("FILE"));
    const QCommandLineOption truthFile(
        QStringLiteral("truth"),
        QStringLiteral("A table of file names and the texts they write (lines split by /): prints the "
                       "character correct rate with and without the language model."),
        QStringLiteral("TSV"));
    const QCommandLineOption weight(QStringLiteral("language-weight"),
                                    QStringLiteral("The language model's weight (default 0.5)."),
                                    QStringLiteral("W"));
    const QCommandLineOption bonus(QStringLiteral("character-bonus"),
                                   QStringLiteral("The bonus per character (default 2.5)."),
                                   QStringLiteral("B"));
    const QCommandLineOption shape(QStringLiteral("shape-weight"),
                                   QStringLiteral("The shape's weight (default 1)."), QStringLiteral("S"));
    const QCommandLineOption plainBonus(
        QStringLiteral("plain-character-bonus"),
        QStringLiteral("The bonus per character without the language model (default -1)."),
        QStringLiteral("B"));
    const QCommandLineOption weightsFile(
        QStringLiteral("weights"),
        QStringLiteral("Use this recognizer weights file instead of the program's (a net that never saw the "
                       "works' hand, for measuring)."),
        QStringLiteral("FILE"));
    const QCommandLineOption boxes(
        QStringLiteral("boxes"),
        QStringLiteral("Also print each character's box and its likeliest alternatives."));
    parser.addOptions(
        {direction, plain, modelFile, weightsFile, truthFile, weight, bonus, plainBonus, shape, boxes});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Pictures of works."),
                                 QStringLiteral("FILE..."));
    // Prints the help or an error and ends the program by itself on --help or an unknown option.
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    // Status 2 stands for wrong usage, 1 for a file or a reading that failed.
    if (files.isEmpty()) {
        print(stderr, parser.helpText());
        return 2;
    }

    ReadOptions options;
    const QHash<QString, ReadingDirection> directions = {
        {QStringLiteral("auto"), ReadingDirection::Automatic},
        {QStringLiteral("columns"), ReadingDirection::ColumnsRightToLeft},
        {QStringLiteral("rows"), ReadingDirection::RowsLeftToRight},
        {QStringLiteral("rows-rtl"), ReadingDirection::RowsRightToLeft},
    };
    // Must come before the lookup, because value() would give a default direction for an unknown
    // name instead of failing.
    if (!directions.contains(parser.value(direction))) {
        print(stderr, QStringLiteral("quillory-read: unknown direction %1\n").arg(parser.value(direction)));
        return 2;
    }
    options.direction = directions.value(parser.value(direction));
    options.useLanguageModel = !parser.isSet(plain);
    // The weights are set only when given, so that the defaults of ReadOptions hold otherwise.
    if (parser.isSet(weight))
        options.languageWeight = parser.value(weight).toFloat();
    if (parser.isSet(bonus))
        options.characterBonus = parser.value(bonus).toFloat();
    if (parser.isSet(plainBonus))
        options.plainCharacterBonus = parser.value(plainBonus).toFloat();
    if (parser.isSet(shape))
        options.shapeWeight = parser.value(shape).toFloat();

    // Expected texts by bare file name, without a directory. A later row for the same name
    // replaces the earlier one.
    QHash<QString, QString> truth;
    if (parser.isSet(truthFile)) {
        QFile file(parser.value(truthFile));
        if (!file.open(QIODevice::ReadOnly)) {
            print(stderr, QStringLiteral("quillory-read: %1: %2\n").arg(file.fileName(), file.errorString()));
            return 1;
        }
        while (!file.atEnd()) {
            // Trimming drops the line end and also a trailing tab, so a row with a name but an
            // empty text is left with one field and is passed over below.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() >= 2)
                truth.insert(fields[0], fields[1]);
        }
    }

    try {
        // A file named by an option, or what the program carries.
        QString unreadable;
        // A lambda cannot return from main, so a failed open leaves its message in unreadable,
        // which must be checked before the bytes are used. If both files fail, the message of the
        // second is the one printed.
        const auto bytesOf = [&](const QCommandLineOption &option, QByteArray embedded) {
            if (!parser.isSet(option))
                return embedded;
            QFile file(parser.value(option));
            if (!file.open(QIODevice::ReadOnly)) {
                unreadable =
                    QStringLiteral("quillory-read: %1: %2\n").arg(file.fileName(), file.errorString());
                return QByteArray();
            }
            return file.readAll();
        };
        const QByteArray weightsBytes = bytesOf(weightsFile, Recognizer::embeddedWeights());
        const QByteArray modelBytes = bytesOf(modelFile, LanguageModel::embeddedModel());
        if (!unreadable.isEmpty()) {
            print(stderr, unreadable);
            return 1;
        }
        // The reader is given the recognizer and the model's address, so both are declared before
        // it and outlive it.
        const Recognizer recognizer(weightsBytes);
        const LanguageModel model(modelBytes);
        const WorkReader reader(recognizer, &model);
        const PoemIndex poems(PoemIndex::embeddedIndex());

        bool failed = false;
        Errors withModel, without;
        std::vector<qint64> times;
        for (const QString &file : files) {
            QImageReader imageReader(file);
            const QImage picture = imageReader.read();
            if (picture.isNull()) {
                print(stderr, QStringLiteral("quillory-read: %1: %2\n").arg(file, imageReader.errorString()));
                failed = true;
                continue;
            }
            // An AppError from one picture is caught here, so the remaining pictures are still
            // read. The outer handler covers the setup, where nothing can be read without the net
            // and the models.
            try {
                QElapsedTimer timer;
                timer.start();
                const Reading reading = *reader.read(picture, options);
                // Times the main reading alone, without loading the picture or the second reading
                // made for the comparison.
                times.push_back(timer.elapsed());
                if (files.size() > 1)
                    print(stdout, file + QLatin1Char('\n'));
                print(stdout, reading.text() + QLatin1Char('\n'));
                if (parser.isSet(boxes)) {
                    for (int i = 0; i < reading.characterCount(); ++i) {
                        const ReadCharacter &c = reading.character(i);
                        QStringList alternatives;
                        for (const ReadAlternative &a : c.alternatives.mid(0, 5))
                            alternatives.append(
                                QStringLiteral("%1 %2").arg(a.character).arg(a.probability, 0, 'f', 3));
                        print(stdout, QStringLiteral("%1\t%2\t%3,%4 %5x%6\t%7\n")
                                          .arg(i)
                                          .arg(c.reading().character)
                                          .arg(c.box.x())
                                          .arg(c.box.y())
                                          .arg(c.box.width())
                                          .arg(c.box.height())
                                          .arg(alternatives.join(QStringLiteral(", "))));
                    }
                }
                const PoemMatch poem = findPoem(poems, poemQuery(reading));
                // One arg() call fills all three places in a single pass, so a percent sign and
                // digit within a title would not be taken for a place.
                if (poem.found)
                    print(stdout,
                          QStringLiteral("# 诗：%1 · %2 · %3\n").arg(poem.title, poem.dynasty, poem.author));
                // Pictures of the same name in different directories share one row of the truth
                // table.
                const QString name = QFileInfo(file).fileName();
                if (truth.contains(name)) {
                    const QList<uint> expected = hanzi(truth.value(name));
                    const Errors e = compare(expected, hanzi(reading.text()));
                    // The second reading keeps the other options and takes the direction the first
                    // one settled on. With an automatic choice it could pick another direction,
                    // and the two rates would then differ by more than the language model.
                    ReadOptions alone = options;
                    alone.useLanguageModel = false;
                    alone.direction = reading.direction;
                    const Errors p = compare(expected, hanzi(reader.read(picture, alone)->text()));
                    // Both totals grow only after both readings have succeeded, so they cover the
                    // same pictures even when the second reading throws.
                    withModel += e;
                    without += p;
                    print(stdout, QStringLiteral("# CR %1 %, without the language model %2 %\n")
                                      .arg(100 * e.correctRate(), 0, 'f', 1)
                                      .arg(100 * p.correctRate(), 0, 'f', 1));
                }
            } catch (const AppError &error) {
                print(stderr, QStringLiteral("quillory-read: %1: %2\n").arg(file, error.message()));
                failed = true;
            }
        }
        // Needs at least one expected character among the pictures read; a truth table that names
        // none of them gives no summary.
        if (!truth.isEmpty() && withModel.characters > 0) {
            // Sorted for the median. For an even count the upper middle value is taken: 120, 150,
            // 400 and 900 ms give 400.
            std::sort(times.begin(), times.end());
            print(stdout,
                  QStringLiteral("# %1 characters: CR %2 % (AR %3 %) with the language model, CR %4 % "
                                 "(AR %5 %) without; median reading %6 ms\n")
                      .arg(withModel.characters)
                      .arg(100 * withModel.correctRate(), 0, 'f', 1)
                      .arg(100 * withModel.accurateRate(), 0, 'f', 1)
                      .arg(100 * without.correctRate(), 0, 'f', 1)
                      .arg(100 * without.accurateRate(), 0, 'f', 1)
                      .arg(times.empty() ? 0 : times[times.size() / 2]));
        }
        // One failed picture is enough for status 1, though the others were printed.
        return failed ? 1 : 0;
    } catch (const AppError &error) {
        print(stderr, QStringLiteral("quillory-read: %1\n").arg(error.message()));
        return 1;
    }
}
