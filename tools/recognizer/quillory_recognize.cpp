// quillory-recognize FILE.png...: for each picture one line, its name, a tab and the ten likeliest
// characters, best first. Pictures go through inkFromPhoto() like a pasted picture on the drawing pad.
#include "core/app_error.h"
#include "recognizer/recognizer.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

namespace {

void print(FILE *stream, const QString &text)
{
    // The UTF-8 bytes are a temporary that lives until fputs returns. The output is UTF-8 whatever
    // the locale.
    std::fputs(text.toUtf8().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The application object has to exist before its arguments are asked for; the first one, the
    // program's name, is dropped.
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        print(stderr, QStringLiteral("usage: quillory-recognize FILE...\n"));
        return 2;
    }
    try {
        // Built once for all the pictures, and inside the try so that an AppError from loading is
        // reported too.
        const Recognizer recognizer(Recognizer::embeddedWeights());
        bool failed = false;
        for (const QString &file : files) {
            QImageReader reader(file);
            const QImage picture = reader.read();
            if (picture.isNull()) {
                print(stderr, QStringLiteral("quillory-recognize: %1: %2\n").arg(file, reader.errorString()));
                // A picture that fails is reported and passed over; the others still get their
                // lines, and the exit code becomes 1 at the end.
                failed = true;
                continue;
            }
            const QList<Candidate> best = recognizer.recognize(inkFromPhoto(picture));
            if (best.isEmpty()) {
                print(stderr,
                      QStringLiteral("quillory-recognize: %1: no ink stands out from the paper\n").arg(file));
                failed = true;
                continue;
            }
            QStringList characters;
            for (const Candidate &candidate : best)
                characters.append(candidate.character);
            print(stdout, file + QLatin1Char('\t') + characters.join(QLatin1Char(' ')) + QLatin1Char('\n'));
        }
        return failed ? 1 : 0;
    } catch (const AppError &error) {
        // An AppError ends the whole run, but lines already printed stay.
        print(stderr, QStringLiteral("quillory-recognize: %1\n").arg(error.message()));
        return 1;
    }
}
