#include "weights_file.h"

#include "core/app_error.h"

#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Far above any net this program carries, far below what would make a damaged file allocate gigabytes.
constexpr quint32 maxInputSize = 1024;
constexpr quint32 maxClasses = 100'000;
constexpr quint32 maxLayers = 64;
constexpr quint64 maxValues = quint64(1) << 26; // any one layer's weights, or its unfolded input

class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    qsizetype position() const { return m_position; }
    qsizetype left() const { return m_data.size() - m_position; }

    void need(quint64 bytes, const QString &what) const
    {
        if (bytes > quint64(left()))
            fail(QStringLiteral("it ends at byte %1, inside %2").arg(m_data.size()).arg(what));
    }

    quint32 u32(const QString &what)
    {
        need(4, what);
        const quint32 value = qFromLittleEndian<quint32>(m_data.constData() + m_position);
        m_position += 4;
        return value;
    }

    // count little-endian floats, each finite.
    std::vector<float> floats(quint32 count, const QString &what)
    {
        need(quint64(count) * 4, what);
        std::vector<float> values(count);
        for (float &v : values) {
            const quint32 bits = qFromLittleEndian<quint32>(m_data.constData() + m_position);
            std::memcpy(&v, &bits, sizeof v);
            m_position += 4;
            if (!std::isfinite(v))
                fail(QStringLiteral("%1 holds a value that is not a finite number").arg(what));
        }
        return values;
    }

    const qint8 *bytes(quint64 count, const QString &what)
    {
        need(count, what);
        const auto *start = reinterpret_cast<const qint8 *>(m_data.constData() + m_position);
        m_position += qsizetype(count);
        return start;
    }

    [[noreturn]] static void fail(const QString &why)
    {
        throw AppError(QStringLiteral("The recognizer's weights cannot be read: %1.").arg(why));
    }

private:
    const QByteArray &m_data;
    qsizetype m_position = 0;
};

bool validCharacter(quint32 code)
{
    // Scalar values only, and no control characters: each names a character the charts show.
    return code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) &&
           !(code >= 0x7F && code < 0xA0);
}

QString kindName(quint32 kind)
{
    switch (kind) {
    case NetLayer::Convolution:
        return QStringLiteral("convolution");
    case NetLayer::MaxPool:
        return QStringLiteral("max pooling");
    case NetLayer::Flatten:
        return QStringLiteral("flattening");
    case NetLayer::Dense:
        return QStringLiteral("fully connected layer");
    default:
        return QStringLiteral("output layer");
    }
}

} // namespace

NetWeights readNetWeights(const QByteArray &file)
{
    Reader in(file);
    if (file.size() < 4 || std::memcmp(file.constData(), "QRCN", 4) != 0)
        Reader::fail(QStringLiteral("it does not start with \"QRCN\""));
    in.bytes(4, {});
    const quint32 version = in.u32(QStringLiteral("the version"));
    if (version != 2)
        Reader::fail(QStringLiteral("its version is %1, this program reads version 2").arg(version));

    NetWeights net;
    net.file = file;
    const quint32 inputSize = in.u32(QStringLiteral("the input size"));
    if (inputSize < 1 || inputSize > maxInputSize)
        Reader::fail(QStringLiteral("its input size %1 is outside 1 to %2").arg(inputSize).arg(maxInputSize));
    net.inputSize = int(inputSize);

    const QString preparation = QStringLiteral("the picture preparation");
    const quint32 workFactor = in.u32(preparation);
    const std::vector<float> shares = in.floats(2, preparation);
    // Written as 32-bit floats: equal to this program's values within their rounding.
    if (workFactor != PicturePreparation::workFactor ||
        std::abs(shares[0] - PicturePreparation::fitShare) > 1e-6 ||
        shares[1] != PicturePreparation::inkThreshold)
        Reader::fail(QStringLiteral("its net was trained on pictures prepared otherwise (ink above %1 fitted "
                                    "into %2 of %3 times the input size; this program: above %4, into %5 "
                                    "of %6 times)")
                         .arg(shares[1])
                         .arg(shares[0])
                         .arg(workFactor)
                         .arg(PicturePreparation::inkThreshold)
                         .arg(PicturePreparation::fitShare)
                         .arg(PicturePreparation::workFactor));

    const quint32 classes = in.u32(QStringLiteral("the class count"));
    if (classes < 1 || classes > maxClasses)
        Reader::fail(QStringLiteral("its class count %1 is outside 1 to %2").arg(classes).arg(maxClasses));
    in.need(quint64(classes) * 4, QStringLiteral("the list of characters"));
    QSet<quint32> seen;
    net.characters.reserve(classes);
    for (quint32 i = 0; i < classes; ++i) {
        const quint32 code = in.u32(QStringLiteral("the list of characters"));
        if (!validCharacter(code))
            Reader::fail(QStringLiteral("character %1 is U+%2, not a character")
                             .arg(i + 1)
                             .arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        if (seen.contains(code))
            Reader::fail(QStringLiteral("character %1 (%2) is listed twice")
                             .arg(i + 1)
                             .arg(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)));
        seen.insert(code);
        net.characters.push_back(char32_t(code));
    }

    const quint32 count = in.u32(QStringLiteral("the layer count"));
    if (count < 1 || count > maxLayers)
        Reader::fail(QStringLiteral("its layer count %1 is outside 1 to %2").arg(count).arg(maxLayers));

    // The shape each layer is given; flat once flattened.
    quint64 channels = 1, height = inputSize, width = inputSize;
    bool flat = false;
    for (quint32 n = 1; n <= count; ++n) {
        const QString where = QStringLiteral("layer %1").arg(n);
        const quint32 kind = in.u32(where + QStringLiteral("'s kind"));
        if (kind < NetLayer::Convolution || kind > NetLayer::Output)
            Reader::fail(QStringLiteral("%1 is of kind %2, which is none of 1 to 5").arg(where).arg(kind));
        NetLayer layer;
        layer.kind = NetLayer::Kind(kind);
        layer.channels = int(channels);
        layer.height = int(height);
        layer.width = int(width);
        const QString what = where + QStringLiteral(" (") + kindName(kind) + QLatin1Char(')');
        const bool spatial =
            kind == NetLayer::Convolution || kind == NetLayer::MaxPool || kind == NetLayer::Flatten;
        if (spatial && flat)
            Reader::fail(QStringLiteral("%1 comes after the values were flattened").arg(what));
        if ((kind == NetLayer::Dense || kind == NetLayer::Output) && !flat)
            Reader::fail(QStringLiteral("%1 comes before the values were flattened").arg(what));

        if (kind == NetLayer::MaxPool) {
            if (height < 2 || width < 2)
                Reader::fail(QStringLiteral("%1 is given %2 x %3 values, too few to halve")
                                 .arg(what)
                                 .arg(height)
                                 .arg(width));
            height /= 2;
            width /= 2;
        } else if (kind == NetLayer::Flatten) {
            channels *= height * width;
            height = width = 1;
            flat = true;
            layer.channels = int(channels);
            layer.height = layer.width = 1;
        } else {
            const quint32 inputs = in.u32(what + QStringLiteral("'s input count"));
            const quint32 outputs = in.u32(what + QStringLiteral("'s output count"));
            if (inputs != channels)
                Reader::fail(
                    QStringLiteral("%1 takes %2 inputs but is given %3").arg(what).arg(inputs).arg(channels));
            const quint64 taps = kind == NetLayer::Convolution ? 9 : 1;
            const quint64 weights = quint64(outputs) * inputs * taps;
            if (outputs < 1 || weights > maxValues || channels * taps * height * width > maxValues ||
                quint64(outputs) * height * width > maxValues)
                Reader::fail(QStringLiteral("%1 has %2 outputs, outside 1 to what this program takes")
                                 .arg(what)
                                 .arg(outputs));
            in.need(quint64(outputs) * 8 + weights, what + QStringLiteral("'s weights"));
            const std::vector<float> scale = in.floats(outputs, what + QStringLiteral("'s scales"));
            layer.bias = in.floats(outputs, what + QStringLiteral("'s biases"));
            const qint8 *q = in.bytes(weights, what + QStringLiteral("'s weights"));
            // Left where they are: a copy would cost the program as much memory again.
            layer.quantised = q;
            layer.scale = scale;
            layer.outputs = int(outputs);
            channels = outputs;
        }
        net.layers.push_back(std::move(layer));
    }
    if (!flat || channels != classes)
        Reader::fail(QStringLiteral("its last layer gives %1 values for %2 characters")
                         .arg(channels * height * width)
                         .arg(classes));
    if (in.left() != 0)
        Reader::fail(QStringLiteral("%1 bytes follow its last layer").arg(in.left()));
    return net;
}
