/*
 * Parses a weights file from front to back into a NetWeights, throwing at the first thing it
 * cannot accept. A Reader moves one cursor through the bytes, so the order of the calls is the
 * file's layout: header, preparation, forms, characters, links, layers. Links are checked against
 * the two lists read before them. Layers are checked by carrying the shape of the data forward
 * from the input, so that each must fit what the one before it gives. The 8-bit weights stay in
 * the file's buffer, which the result shares.
 */
#include "weights_file.h"

#include "core/app_error.h"
#include "core/code_point.h"

#include <QSet>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Far above any net this program carries, far below what would make a damaged file allocate gigabytes.
constexpr quint32 maxInputSize = 1024;
constexpr quint32 maxClasses = 100'000; // forms, and characters
constexpr quint32 maxLinks = 1'000'000;
constexpr quint32 maxLayers = 64;
// 67,108,864 values.
constexpr quint64 maxValues = quint64(1) << 26; // any one layer's weights, or its unfolded input

// A cursor over bytes it does not own. Each read asks need() first, so the position never passes
// the end and a short file throws before anything is read from beyond it.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    qsizetype position() const { return m_position; }
    qsizetype left() const { return m_data.size() - m_position; }

    // Takes 64 bits so that callers can multiply a 32-bit count by its item size without wrapping.
    // Comparing with what is left, rather than adding to the position, cannot overflow either.
    void need(quint64 bytes, const QString &what) const
    {
        if (bytes > quint64(left()))
            fail(QStringLiteral("文件在第 %1 字节处就结束了，%2不全").arg(m_data.size()).arg(what));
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
        // Checked before the vector is allocated, so a damaged count fails here instead of
        // claiming gigabytes.
        need(quint64(count) * 4, what);
        std::vector<float> values(count);
        for (float &v : values) {
            // Read as an integer to put the bytes in the machine's order, then copied bit for bit
            // into the float.
            const quint32 bits = qFromLittleEndian<quint32>(m_data.constData() + m_position);
            std::memcpy(&v, &bits, sizeof v);
            m_position += 4;
            if (!std::isfinite(v))
                fail(QStringLiteral("%1中有一个不是有限数的值").arg(what));
        }
        return values;
    }

    // Returns a pointer into the data instead of a copy; it is valid only as long as that buffer
    // lives.
    const qint8 *bytes(quint64 count, const QString &what)
    {
        need(count, what);
        const auto *start = reinterpret_cast<const qint8 *>(m_data.constData() + m_position);
        m_position += qsizetype(count);
        return start;
    }

    // Static, so that the checks outside the class raise the same error. As it never returns, the
    // code after a failed check can rely on the condition.
    [[noreturn]] static void fail(const QString &why)
    {
        throw AppError(QStringLiteral("识字模型的数据无法读取：%1。").arg(why));
    }

private:
    // A reference: the array must outlive the reader.
    const QByteArray &m_data;
    qsizetype m_position = 0;
};

QString text(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

// A count, then that many distinct code points: the forms of the outputs, or the characters.
std::vector<char32_t> readCodes(Reader &in, const QString &countName, const QString &listName,
                                const QString &itemName)
{
    const quint32 count = in.u32(countName);
    if (count < 1 || count > maxClasses)
        Reader::fail(QStringLiteral("%1 %2 不在 1 到 %3 之间").arg(countName).arg(count).arg(maxClasses));
    // Tests for the whole list before reserving room: 100,000 codes need 400,000 bytes.
    in.need(quint64(count) * 4, listName);
    QSet<quint32> seen;
    seen.reserve(count);
    std::vector<char32_t> codes;
    codes.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 code = in.u32(listName);
        if (!namesCharacter(code))
            Reader::fail(
                QStringLiteral("第 %1 个%2 %3 不是可用的字符").arg(i + 1).arg(itemName, codePointName(code)));
        // Positions in messages count from 1, while the indexes in the file count from 0.
        if (seen.contains(code))
            Reader::fail(
                QStringLiteral("第 %1 个%2“%3”重复出现").arg(i + 1).arg(itemName, text(char32_t(code))));
        seen.insert(code);
        codes.push_back(char32_t(code));
    }
    return codes;
}

// Which character(s) each output's form is gathered into: in order of output, then character, each pair
// once, leaving no output and no character without one.
std::vector<FormLink> readLinks(Reader &in, const std::vector<char32_t> &forms,
                                const std::vector<char32_t> &characters)
{
    const QString what = QStringLiteral("字形与字的对应");
    const quint32 count = in.u32(QStringLiteral("对应数"));
    if (count < 1 || count > maxLinks)
        Reader::fail(QStringLiteral("对应数 %1 不在 1 到 %2 之间").arg(count).arg(maxLinks));
    // Eight bytes a link: two 32-bit indexes.
    in.need(quint64(count) * 8, what);
    std::vector<FormLink> links;
    links.reserve(count);
    // Links are sorted by output, so a counter is enough to find a gap there; characters come in
    // any order and need a flag each.
    std::vector<bool> named(characters.size());
    quint32 covered = 0;             // outputs before this one have a link
    std::optional<quint32> unlinked; // the first output found without one
    for (quint32 i = 0; i < count; ++i) {
        FormLink link;
        link.output = in.u32(what);
        link.character = in.u32(what);
        // Only when something is wrong: formatting it for every link would slow the reading down.
        const auto where = [i] { return QStringLiteral("第 %1 条对应").arg(i + 1); };
        if (link.output >= forms.size())
            Reader::fail(QStringLiteral("%1的输出序号 %2 超出范围（共 %3 个输出）")
                             .arg(where())
                             .arg(link.output)
                             .arg(forms.size()));
        if (link.character >= characters.size())
            Reader::fail(QStringLiteral("%1的字序号 %2 超出范围（共 %3 个字）")
                             .arg(where())
                             .arg(link.character)
                             .arg(characters.size()));
        // Each link must come strictly after the one before. An equal one is caught first to get a
        // message of its own.
        if (!links.empty()) {
            const FormLink &last = links.back();
            if (link == last)
                Reader::fail(QStringLiteral("%1（字形“%2”归入“%3”）重复出现")
                                 .arg(where(), text(forms[link.output]), text(characters[link.character])));
            if (link.output < last.output || (link.output == last.output && link.character < last.character))
                Reader::fail(QStringLiteral("%1不在前一条之后：对应须按输出、再按字的顺序排列").arg(where()));
        }
        // Said once the order is known to be right, since a link out of order also skips outputs.
        if (link.output > covered && !unlinked)
            unlinked = covered;
        // The order check keeps this from going back. Outputs 0, 0, 2 set it to 1 and 1; then 2 is
        // greater than 1, so output 1 is the one without a link.
        covered = link.output + 1;
        named[link.character] = true;
        links.push_back(link);
    }
    // Outputs after the last link leave no gap for the loop to notice: with 5 forms and a last
    // link from output 3, output 4 is found here.
    if (!unlinked && covered < forms.size())
        unlinked = covered;
    if (unlinked)
        Reader::fail(QStringLiteral("第 %1 个输出（字形“%2”）没有归入任何字")
                         .arg(*unlinked + 1)
                         .arg(text(forms[*unlinked])));
    // Recognizer::rank depends on this: it reads the first output of each character without
    // checking that there is one.
    for (size_t c = 0; c < characters.size(); ++c) {
        if (!named[c])
            Reader::fail(
                QStringLiteral("第 %1 个字“%2”没有任何字形归入").arg(c + 1).arg(text(characters[c])));
    }
    return links;
}

// The default stands for Output; the caller has already refused kinds outside 1 to 5.
QString kindName(quint32 kind)
{
    switch (kind) {
    case NetLayer::Convolution:
        return QStringLiteral("卷积层");
    case NetLayer::MaxPool:
        return QStringLiteral("池化层");
    case NetLayer::Flatten:
        return QStringLiteral("展平层");
    case NetLayer::Dense:
        return QStringLiteral("全连接层");
    default:
        return QStringLiteral("输出层");
    }
}

} // namespace

NetWeights readNetWeights(const QByteArray &file)
{
    Reader in(file);
    // The size is tested first so that the comparison does not read past a shorter file.
    if (file.size() < 4 || std::memcmp(file.constData(), "QRCN", 4) != 0)
        Reader::fail(QStringLiteral("文件开头不是“QRCN”"));
    // Steps over the four bytes just compared; they are known to be there, so no name is needed
    // for an error.
    in.bytes(4, {});
    const quint32 version = in.u32(QStringLiteral("版本号"));
    if (version != 3)
        Reader::fail(QStringLiteral("文件版本为 %1，本程序只读第 3 版").arg(version));

    NetWeights net;
    // Shares the buffer the reader walks, so the weight pointers taken below point into bytes the
    // result itself holds.
    net.file = file;
    const quint32 inputSize = in.u32(QStringLiteral("输入尺寸"));
    if (inputSize < 1 || inputSize > maxInputSize)
        Reader::fail(QStringLiteral("输入尺寸 %1 不在 1 到 %2 之间").arg(inputSize).arg(maxInputSize));
    net.inputSize = int(inputSize);

    const QString preparation = QStringLiteral("图片预处理参数");
    const quint32 workFactor = in.u32(preparation);
    // The fitted share, then the ink threshold. The threshold is compared exactly because 0.25 has
    // an exact binary form; 80/96 has none, hence the tolerance.
    const std::vector<float> shares = in.floats(2, preparation);
    // Written as 32-bit floats: equal to this program's values within their rounding.
    if (workFactor != PicturePreparation::workFactor ||
        std::abs(shares[0] - PicturePreparation::fitShare) > 1e-6 ||
        shares[1] != PicturePreparation::inkThreshold)
        Reader::fail(
            QStringLiteral("模型训练时的图片预处理与本程序不同（墨迹阈值 %1，占输入尺寸 %3 倍中的 %2；"
                           "本程序：阈值 %4，占 %6 倍中的 %5）")
                .arg(shares[1])
                .arg(shares[0])
                .arg(workFactor)
                .arg(PicturePreparation::inkThreshold)
                .arg(PicturePreparation::fitShare)
                .arg(PicturePreparation::workFactor));

    net.forms = readCodes(in, QStringLiteral("输出数"), QStringLiteral("字形列表"), QStringLiteral("字形"));
    net.characters = readCodes(in, QStringLiteral("字数"), QStringLiteral("字符列表"), QStringLiteral("字"));
    net.links = readLinks(in, net.forms, net.characters);
    // What the last layer must give. Inside the loop the same name means the current layer's own
    // outputs.
    const quint64 outputs = net.forms.size();

    const quint32 count = in.u32(QStringLiteral("层数"));
    if (count < 1 || count > maxLayers)
        Reader::fail(QStringLiteral("层数 %1 不在 1 到 %2 之间").arg(count).arg(maxLayers));

    // The shape each layer is given; flat once flattened.
    quint64 channels = 1, height = inputSize, width = inputSize;
    bool flat = false;
    for (quint32 n = 1; n <= count; ++n) {
        const QString where = QStringLiteral("第 %1 层").arg(n);
        const quint32 kind = in.u32(where + QStringLiteral("的类型"));
        // Checked before the cast, so that the enum holds one of its named values.
        if (kind < NetLayer::Convolution || kind > NetLayer::Output)
            Reader::fail(QStringLiteral("%1的类型为 %2，不在 1 到 5 之中").arg(where).arg(kind));
        NetLayer layer;
        layer.kind = NetLayer::Kind(kind);
        // Recorded before the branches below change the running shape, because a layer stores the
        // shape of its input.
        layer.channels = int(channels);
        layer.height = int(height);
        layer.width = int(width);
        const QString what = where + QStringLiteral("（") + kindName(kind) + QStringLiteral("）");
        const bool spatial =
            kind == NetLayer::Convolution || kind == NetLayer::MaxPool || kind == NetLayer::Flatten;
        if (spatial && flat)
            Reader::fail(QStringLiteral("%1出现在展平之后").arg(what));
        if ((kind == NetLayer::Dense || kind == NetLayer::Output) && !flat)
            Reader::fail(QStringLiteral("%1出现在展平之前").arg(what));

        if (kind == NetLayer::MaxPool) {
            // Halving rounds down, so 7 becomes 3, and a side of 1 would vanish.
            if (height < 2 || width < 2)
                Reader::fail(
                    QStringLiteral("%1的输入只有 %2 × %3，无法减半").arg(what).arg(height).arg(width));
            height /= 2;
            width /= 2;
        } else if (kind == NetLayer::Flatten) {
            // 64 channels of 3 × 3 become 576 channels of 1 × 1. The layer's own shape is
            // rewritten as flat too.
            channels *= height * width;
            height = width = 1;
            flat = true;
            layer.channels = int(channels);
            layer.height = layer.width = 1;
        } else {
            const quint32 inputs = in.u32(what + QStringLiteral("的输入数"));
            const quint32 outputs = in.u32(what + QStringLiteral("的输出数"));
            if (inputs != channels)
                Reader::fail(
                    QStringLiteral("%1要 %2 个输入，实得 %3 个").arg(what).arg(inputs).arg(channels));
            // A convolution has 3 × 3 weights for each pair of input and output, a fully connected
            // layer one.
            const quint64 taps = kind == NetLayer::Convolution ? 9 : 1;
            // Cannot wrap: the checks keep the channels within 2^26, and 2^32 outputs times that
            // times 9 still fits in 64 bits. The bounds that follow cover the weights, the
            // unfolded input and the layer's result, which is the next layer's input.
            const quint64 weights = quint64(outputs) * inputs * taps;
            if (outputs < 1 || weights > maxValues || channels * taps * height * width > maxValues ||
                quint64(outputs) * height * width > maxValues)
                Reader::fail(
                    QStringLiteral("%1有 %2 个输出，超出本程序所能处理的范围").arg(what).arg(outputs));
            // Each output has a 4-byte scale and a 4-byte bias, then come the weights at one byte
            // each: 10 outputs from 576 inputs take 80 + 5,760 bytes. Scales and biases must be
            // read first, as they lie before the weights.
            in.need(quint64(outputs) * 8 + weights, what + QStringLiteral("的权重"));
            const std::vector<float> scale = in.floats(outputs, what + QStringLiteral("的缩放系数"));
            layer.bias = in.floats(outputs, what + QStringLiteral("的偏置"));
            const qint8 *q = in.bytes(weights, what + QStringLiteral("的权重"));
            // Left where they are: a copy would cost the program as much memory again.
            layer.quantised = q;
            layer.scale = scale;
            layer.outputs = int(outputs);
            // Height and width stay as they were, so a convolution gives a picture of its input's
            // size.
            channels = outputs;
        }
        net.layers.push_back(std::move(layer));
    }
    // Once flat, height and width are 1, so the channels alone are the number of values to match
    // with the forms.
    if (!flat || channels != outputs)
        Reader::fail(QStringLiteral("最后一层给出 %1 个值，而字形列表有 %2 个字形")
                         .arg(channels * height * width)
                         .arg(outputs));
    // Leftover bytes mean that the counts in the file do not describe all of it, so it is refused.
    if (in.left() != 0)
        Reader::fail(QStringLiteral("最后一层之后还多出 %1 字节").arg(in.left()));
    return net;
}
