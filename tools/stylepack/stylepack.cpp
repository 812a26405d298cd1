// Packs a style source into the binary style file the program embeds:
//   stylepack [--damaged] OUT STYLE SHEET
// OUT receives the ASCII header "VCL_STYLE 2.0" and a zlib stream of STYLE's text followed by a
// "[sheet]" line and SHEET's text. --damaged writes a file whose header is right but whose zlib stream
// is cut short, for test builds that must refuse it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

bool readFile(const char *path, std::string *text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int usage()
{
    std::cerr << "usage: stylepack [--damaged] OUT STYLE SHEET\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    bool damaged = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--damaged") == 0) {
        damaged = true;
        ++first;
    }
    if (argc - first != 3)
        return usage();
    const char *outPath = argv[first];

    std::string style, sheet;
    if (!readFile(argv[first + 1], &style) || !readFile(argv[first + 2], &sheet)) {
        std::cerr << "stylepack: cannot read the style sources\n";
        return 1;
    }
    if (!style.empty() && style.back() != '\n')
        style += '\n';
    const std::string text = style + "\n[sheet]\n" + sheet;

    uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::cerr << "stylepack: compression failed\n";
        return 1;
    }
    packed.resize(damaged ? packedSize / 2 : packedSize);

    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    static const char header[] = "VCL_STYLE 2.0";
    out.write(header, sizeof header - 1);
    out.write(reinterpret_cast<const char *>(packed.data()), static_cast<std::streamsize>(packed.size()));
    out.close();
    if (!out) {
        std::cerr << "stylepack: cannot write " << outPath << '\n';
        std::remove(outPath);
        return 1;
    }
    return 0;
}
