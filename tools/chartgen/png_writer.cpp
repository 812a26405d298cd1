#include "png_writer.h"
#include "png_restart_points.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace {

struct Sink {
    QByteArray *out;
    char error[256];
};

void writeToSink(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    sink->out->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushSink(png_structp) {}

void onError(png_structp png, png_const_charp message)
{
    auto *sink = static_cast<Sink *>(png_get_error_ptr(png));
    std::strncpy(sink->error, message, sizeof sink->error - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Only plain C data lives across setjmp here; everything with a destructor is made by the caller.
bool writeAll(Sink *sink, png_uint_32 width, png_uint_32 height, png_bytepp rows, png_textp texts,
              int textCount, png_unknown_chunkp chunks, int chunkCount)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, sink, writeToSink, flushSink);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    // One IDAT chunk: the reader then inflates straight from the embedded bytes, without gathering a copy.
    png_set_compression_buffer_size(png, 1 << 23);
    // The program decodes a chart at every letter change: Paeth and Average rows cost its reader several
    // times more to undo than None, Sub and Up, and save little on these mostly white pages.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits{8, 8, 8, 0, 8};
    png_set_sBIT(png, info, &bits);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER); // 96 dpi
    if (textCount > 0)
        png_set_text(png, info, texts, textCount);
    for (int i = 0; i < chunkCount; ++i)
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, chunks[i].name, 1);
    if (chunkCount > 0)
        png_set_unknown_chunks(png, info, chunks, chunkCount); // placed after tEXt, before IDAT
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QByteArray encodePng(const QImage &image, const std::vector<PngText> &texts,
                     const std::vector<PngChunk> &privateChunks, int restartInterval)
{
    if (image.isNull())
        throw std::runtime_error("cannot write an empty image");
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<png_bytep> rows(size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[size_t(y)] = rgba.scanLine(y);

    std::vector<png_text> pngTexts(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        pngTexts[i] = {};
        pngTexts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        pngTexts[i].key = const_cast<char *>(texts[i].keyword.constData());
        pngTexts[i].text = const_cast<char *>(texts[i].text.constData());
        pngTexts[i].text_length = size_t(texts[i].text.size());
    }
    std::vector<png_unknown_chunk> chunks(privateChunks.size());
    for (size_t i = 0; i < privateChunks.size(); ++i) {
        const PngChunk &c = privateChunks[i];
        if (c.name.size() != 4)
            throw std::runtime_error("chunk names have four letters");
        chunks[i] = {};
        std::memcpy(chunks[i].name, c.name.constData(), 4);
        chunks[i].data = reinterpret_cast<png_bytep>(const_cast<char *>(c.data.constData()));
        chunks[i].size = size_t(c.data.size());
        chunks[i].location = PNG_HAVE_PLTE;
    }

    QByteArray out;
    Sink sink{&out, {}};
    if (!writeAll(&sink, png_uint_32(rgba.width()), png_uint_32(rgba.height()), rows.data(), pngTexts.data(),
                  int(pngTexts.size()), chunks.data(), int(chunks.size())))
        throw std::runtime_error(std::string("libpng: ") + sink.error);
    // libpng still chooses the filters and writes the chunks; the stream is then cut into parts.
    return restartInterval > 0 ? addRestartPoints(out, rgba, restartInterval) : out;
}
