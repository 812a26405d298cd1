// Picture preparation: what the net is given for a drawing, and what a photo is made into first. The net
// input follows train.py's normalise() step by step, so that the program sees drawings as the net did in
// training.
#include "recognizer.h"

#include "recognizer/weights_file.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using PicturePreparation::fitShare;
using PicturePreparation::inkThreshold;
// Photos are scaled down to this side first: more pixels would not change the threshold or the crop.
constexpr int photoSide = 1024;
// Ink and paper closer than this (in grey levels, between the two classes' means) is no ink at all.
constexpr double minContrast = 40;

struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uchar> levels; // rows; transparent parts are white paper
};

Grey greyLevels(const QImage &picture)
{
    Grey grey{picture.width(), picture.height(), {}};
    grey.levels.resize(size_t(grey.width) * grey.height);
    if (picture.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < grey.height; ++y)
            std::copy_n(picture.constScanLine(y), grey.width, grey.levels.begin() + size_t(y) * grey.width);
        return grey;
    }
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *out = grey.levels.data() + size_t(y) * grey.width;
        for (int x = 0; x < grey.width; ++x) {
            const int alpha = qAlpha(line[x]);
            out[x] = uchar((qGray(line[x]) * alpha + 255 * (255 - alpha) + 127) / 255);
        }
    }
    return grey;
}

// Ink of a drawing, 1 - grey / 255, transparent parts as paper; the formats a pad or a file gives most
// often are read without a converted copy.
void inkLevels(const QImage &drawing, std::vector<float> &ink)
{
    const int width = drawing.width(), height = drawing.height();
    ink.resize(size_t(width) * height);
    const QImage::Format format = drawing.format();
    const bool direct = format == QImage::Format_Grayscale8 || format == QImage::Format_RGB32 ||
                        format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = direct ? drawing : drawing.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        float *out = ink.data() + size_t(y) * width;
        if (format == QImage::Format_Grayscale8) {
            const uchar *line = argb.constScanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = 1.0f - line[x] / 255.0f;
            continue;
        }
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha = format == QImage::Format_RGB32 ? 255 : qAlpha(line[x]);
            // Over white paper: premultiplied colour plus what the paper shows through.
            const int grey = format == QImage::Format_ARGB32_Premultiplied
                                 ? qGray(line[x]) + 255 - alpha
                                 : (qGray(line[x]) * alpha + 255 * (255 - alpha) + 127) / 255;
            out[x] = 1.0f - std::min(grey, 255) / 255.0f;
        }
    }
}

// Where output pixel i samples along one axis: bilinear, zero outside, pixel centres at +0.5
// (grid_sample with align_corners=False). Each tap is an index, -1 outside, and its weight.
struct Taps {
    int first = -1, second = -1;
    float firstWeight = 0, secondWeight = 0;
};

std::vector<Taps> axisTaps(int count, double centre, double half, int length)
{
    std::vector<Taps> taps(count);
    for (int i = 0; i < count; ++i) {
        const double at = centre + half * ((2.0 * i + 1) / count - 1) - 0.5;
        const double floor = std::floor(at);
        const int a = int(floor);
        const double w = at - floor;
        Taps &t = taps[i];
        if (a >= 0 && a < length) {
            t.first = a;
            t.firstWeight = float(1 - w);
        }
        if (a + 1 >= 0 && a + 1 < length) {
            t.second = a + 1;
            t.secondWeight = float(w);
        }
    }
    return taps;
}

} // namespace

void boxMean(const std::vector<float> &ink, int width, int height, int k, std::vector<float> &out)
{
    const int before = k / 2;
    out.resize(ink.size());
    std::vector<double> prefix(size_t(std::max(width, height)) + 1);
    // Sums along the rows, then along the columns in place: a column's sums are all taken before any of
    // its values is overwritten.
    for (int y = 0; y < height; ++y) {
        const float *line = ink.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            prefix[x + 1] = prefix[x] + line[x];
        for (int x = 0; x < width; ++x)
            out[size_t(y) * width + x] =
                float(prefix[std::min(width, x - before + k)] - prefix[std::max(0, x - before)]);
    }
    const float area = float(k) * float(k);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            prefix[y + 1] = prefix[y] + out[size_t(y) * width + x];
        for (int y = 0; y < height; ++y)
            out[size_t(y) * width + x] =
                float(prefix[std::min(height, y - before + k)] - prefix[std::max(0, y - before)]) / area;
    }
}

std::vector<float> netInput(const QImage &drawing, int side)
{
    if (drawing.isNull() || side < 1)
        return {};
    // Kept for the next drawing, whose fresh pages would cost more than the work; kept only up to a
    // pad's size, since a large pasted picture would hold megabytes for the rest of the run.
    thread_local std::vector<float> ink, pooled;
    struct Release {
        ~Release()
        {
            constexpr size_t keep = 512 * 512;
            if (ink.capacity() > keep)
                std::vector<float>().swap(ink);
            if (pooled.capacity() > keep)
                std::vector<float>().swap(pooled);
        }
    } release;
    inkLevels(drawing, ink);
    const int width = drawing.width(), height = drawing.height();
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const float *line = ink.data() + size_t(y) * width;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            if (line[x] > inkThreshold) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0)
        return {};
    ++x1;
    ++y1;

    static_assert(PicturePreparation::workFactor == 2, "the input is averaged from 2 x 2 working pixels");
    const int work = 2 * side;
    const double fit = work * fitShare;
    const int box = std::max(x1 - x0, y1 - y0);
    const double half = (work / 2.0) * box / fit;
    // Shrinking a large drawing: averaged first so that thin lines survive the sampling.
    const int pool = std::max(1, int(std::floor(box / fit)));
    if (pool >= 2)
        boxMean(ink, width, height, pool, pooled);
    const std::vector<float> &source = pool >= 2 ? pooled : ink;

    const std::vector<Taps> columns = axisTaps(work, (x0 + x1) / 2.0, half, width);
    const std::vector<Taps> rows = axisTaps(work, (y0 + y1) / 2.0, half, height);
    auto rowSample = [&](int y, const Taps &c) {
        const float *line = source.data() + size_t(y) * width;
        return (c.first >= 0 ? line[c.first] * c.firstWeight : 0.0f) +
               (c.second >= 0 ? line[c.second] * c.secondWeight : 0.0f);
    };
    std::vector<float> worked(size_t(work) * work);
    for (int v = 0; v < work; ++v) {
        const Taps &r = rows[v];
        float *out = worked.data() + size_t(v) * work;
        for (int u = 0; u < work; ++u) {
            const Taps &c = columns[u];
            out[u] = (r.first >= 0 ? rowSample(r.first, c) * r.firstWeight : 0.0f) +
                     (r.second >= 0 ? rowSample(r.second, c) * r.secondWeight : 0.0f);
        }
    }
    std::vector<float> input(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        const float *a = worked.data() + size_t(2 * y) * work;
        const float *b = a + work;
        for (int x = 0; x < side; ++x)
            input[size_t(y) * side + x] = (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) / 4;
    }
    return input;
}

QImage inkOfPicture(const QImage &photo, int maxSide)
{
    if (photo.isNull() || maxSide < 1)
        return {};
    const QImage scaled = std::max(photo.width(), photo.height()) > maxSide
                              ? photo.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : photo;
    const Grey grey = greyLevels(scaled);
    const int width = grey.width, height = grey.height;

    std::array<double, 256> histogram{};
    for (uchar level : grey.levels)
        ++histogram[level];
    const double total = double(grey.levels.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += i * histogram[i];
    // Otsu: the level that best separates two classes of grey; dark is at or below it.
    int threshold = -1;
    double best = -1, darkMean = 0, lightMean = 0;
    double count = 0, sum = 0;
    for (int t = 0; t < 255; ++t) {
        count += histogram[t];
        sum += t * histogram[t];
        if (count == 0 || count == total)
            continue;
        const double m0 = sum / count, m1 = (sumAll - sum) / (total - count);
        const double between = count * (total - count) * (m0 - m1) * (m0 - m1);
        if (between > best) {
            best = between;
            threshold = t;
            darkMean = m0;
            lightMean = m1;
        }
    }
    if (threshold < 0 || lightMean - darkMean < minContrast)
        return {};

    // Paper is what the border mostly shows.
    const int band = std::max(1, std::min(width, height) / 50);
    qint64 borderDark = 0, border = 0;
    for (int y = 0; y < height; ++y) {
        const bool edgeRow = y < band || y >= height - band;
        for (int x = 0; x < width; ++x) {
            if (!edgeRow && x >= band && x < width - band)
                continue;
            ++border;
            borderDark += grey.levels[size_t(y) * width + x] <= threshold;
        }
    }
    const bool darkInk = borderDark * 2 <= border;
    std::vector<uchar> mask(grey.levels.size());
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = (grey.levels[i] <= threshold) == darkInk;

    // Lone pixels are specks of noise, not strokes; kept only in pictures too small to tell.
    const bool despeckle = std::min(width, height) >= 16;
    auto inkAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && mask[size_t(y) * width + x];
    };
    QImage out(width, height, QImage::Format_Grayscale8);
    out.fill(255);
    bool any = false;
    for (int y = 0; y < height; ++y) {
        uchar *line = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (!mask[size_t(y) * width + x])
                continue;
            bool alone = despeckle;
            for (int dy = -1; dy <= 1 && alone; ++dy)
                for (int dx = -1; dx <= 1 && alone; ++dx)
                    alone = (dx == 0 && dy == 0) || !inkAt(x + dx, y + dy);
            if (alone)
                continue;
            line[x] = 0;
            any = true;
        }
    }
    return any ? out : QImage();
}

QImage inkFromPhoto(const QImage &photo)
{
    const QImage ink = inkOfPicture(photo, photoSide);
    if (ink.isNull())
        return {};
    int x0 = ink.width(), y0 = ink.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < ink.height(); ++y) {
        const uchar *line = ink.constScanLine(y);
        for (int x = 0; x < ink.width(); ++x) {
            if (line[x])
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    const int margin = std::max(2, int(std::lround(0.06 * std::max(x1 - x0 + 1, y1 - y0 + 1))));
    QImage out(x1 - x0 + 1 + 2 * margin, y1 - y0 + 1 + 2 * margin, QImage::Format_Grayscale8);
    out.fill(255);
    for (int y = y0; y <= y1; ++y)
        std::copy_n(ink.constScanLine(y) + x0, x1 - x0 + 1, out.scanLine(y - y0 + margin) + margin);
    return out;
}
