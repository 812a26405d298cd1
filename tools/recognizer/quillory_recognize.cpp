// quillory-recognize [--forms] [--weights MODEL.bin] [--] FILE.png...: for each picture one line, its name,
// a tab and the ten
// likeliest characters, best first, separated by spaces. Pictures go through inkFromPhoto() like a pasted
// picture on the drawing pad.
// With --forms each character is a tab-separated field of its own: the character, the written form it
// was read as in parentheses when that is another form of it, a space and its probability to four
// places, e.g. "从(從) 0.6214" or "从 0.6214".
// --weights reads the net from a weights file instead of the one the program carries, to try new weights
// before they are embedded.
#include "core/app_error.h"
#include "recognizer/recognizer.h"

#include <QCoreApplication>
#include <QFile>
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
    QStringList files;
    QString weightsFile;
    bool forms = false, options = true;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (options && argument == QLatin1String("--forms")) {
            forms = true;
        } else if (options && argument == QLatin1String("--weights") && i + 1 < arguments.size()) {
            weightsFile = arguments[++i];
        } else if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            files.clear();
            break;
        } else {
            files.append(argument);
        }
    }
    if (files.isEmpty()) {
        print(stderr,
              QStringLiteral("usage: quillory-recognize [--forms] [--weights MODEL.bin] [--] FILE...\n"));
        return 2;
    }
    try {
        QByteArray weights;
        if (weightsFile.isEmpty()) {
            weights = Recognizer::embeddedWeights();
        } else {
            QFile file(weightsFile);
            if (!file.open(QIODevice::ReadOnly)) {
                print(stderr,
                      QStringLiteral("quillory-recognize: %1: %2\n").arg(weightsFile, file.errorString()));
                return 1;
            }
            weights = file.readAll();
        }
        const Recognizer recognizer(weights);
        bool failed = false;
        for (const QString &file : files) {
            QImageReader reader(file);
            const QImage picture = reader.read();
            if (picture.isNull()) {
                print(stderr, QStringLiteral("quillory-recognize: %1: %2\n").arg(file, reader.errorString()));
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
            QStringList fields;
            for (const Candidate &candidate : best) {
                if (!forms)
                    fields.append(candidate.character);
                else if (candidate.form != candidate.character)
                    fields.append(QStringLiteral("%1(%2) %3")
                                      .arg(candidate.character, candidate.form)
                                      .arg(candidate.probability, 0, 'f', 4));
                else
                    fields.append(QStringLiteral("%1 %2")
                                      .arg(candidate.character)
                                      .arg(candidate.probability, 0, 'f', 4));
            }
            print(stdout, file + QLatin1Char('\t') + fields.join(QLatin1Char(forms ? '\t' : ' ')) +
                              QLatin1Char('\n'));
        }
        return failed ? 1 : 0;
    } catch (const AppError &error) {
        print(stderr, QStringLiteral("quillory-recognize: %1\n").arg(error.message()));
        return 1;
    }
}
