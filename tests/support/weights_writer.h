#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <cstring>
#include <functional>

// The outputs' written forms, the characters and which character(s) each form is gathered into.
struct Vocabulary {
    QList<quint32> forms;
    QList<quint32> characters;
    QList<QPair<quint32, quint32>> links; // output, character
};

// Every character its own one form, as in a net trained on the characters alone.
inline Vocabulary sameForms(const QList<quint32> &codes)
{
    Vocabulary v{codes, codes, {}};
    for (quint32 i = 0; i < quint32(codes.size()); ++i)
        v.links.append({i, i});
    return v;
}

// A weights file written value by value, the way train.py's export() writes one.
class WeightsWriter {
public:
    WeightsWriter &raw(const QByteArray &bytes)
    {
        m_data += bytes;
        return *this;
    }
    WeightsWriter &u32(quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        m_data.append(bytes, 4);
        return *this;
    }
    WeightsWriter &f32(float value)
    {
        quint32 bits;
        std::memcpy(&bits, &value, 4);
        return u32(bits);
    }
    WeightsWriter &header(quint32 inputSize, const QList<quint32> &codes, quint32 layers,
                          quint32 workFactor = 2, float fitShare = 80.0f / 96.0f, float inkThreshold = 0.25f)
    {
        return withForms(inputSize, sameForms(codes), layers, workFactor, fitShare, inkThreshold);
    }
    WeightsWriter &withForms(quint32 inputSize, const Vocabulary &v, quint32 layers, quint32 workFactor = 2,
                             float fitShare = 80.0f / 96.0f, float inkThreshold = 0.25f)
    {
        raw("QRCN").u32(3).u32(inputSize).u32(workFactor).f32(fitShare).f32(inkThreshold);
        for (const QList<quint32> *codes : {&v.forms, &v.characters}) {
            u32(quint32(codes->size()));
            for (quint32 code : *codes)
                u32(code);
        }
        u32(quint32(v.links.size()));
        for (const auto &[output, character] : v.links)
            u32(output).u32(character);
        return u32(layers);
    }
    // An output layer whose scores are its biases, whatever its input.
    WeightsWriter &fixedOutput(quint32 inputs, const QList<float> &biases)
    {
        u32(5).u32(inputs).u32(quint32(biases.size()));
        for (qsizetype o = 0; o < biases.size(); ++o)
            f32(1);
        for (float b : biases)
            f32(b);
        m_data.append(QByteArray(biases.size() * inputs, '\0'));
        return *this;
    }
    // A layer with weights: scales, biases, then the i8 weights as the function gives them.
    WeightsWriter &layer(quint32 kind, quint32 inputs, quint32 outputs,
                         const std::function<qint8(int)> &weight)
    {
        u32(kind).u32(inputs).u32(outputs);
        for (quint32 o = 0; o < outputs; ++o)
            f32(0.01f * float(o + 1));
        for (quint32 o = 0; o < outputs; ++o)
            f32(0.1f * float(o) - 0.05f);
        const int count = int(outputs * inputs * (kind == 1 ? 9 : 1));
        for (int i = 0; i < count; ++i)
            m_data.append(char(weight(i)));
        return *this;
    }
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
};

// A net whose scores are the given logits whatever it is shown: its one layer weighs every value of the
// input by nothing.
inline QByteArray fixedNet(quint32 inputSize, const Vocabulary &vocabulary, const QList<float> &logits)
{
    return WeightsWriter()
        .withForms(inputSize, vocabulary, 2)
        .u32(3)
        .fixedOutput(inputSize * inputSize, logits)
        .data();
}

// Forms 从 從 乾 干; characters 从 干 乾. 从 and 從 are gathered into 从, 乾 into both 干 and 乾, 干 into 干.
inline Vocabulary gatheredForms()
{
    return {{U'从', U'從', U'乾', U'干'}, {U'从', U'干', U'乾'}, {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {3, 1}}};
}
