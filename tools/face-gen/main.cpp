// zq-face-gen OUTPUT_FOLDER: draws the emoticon catalogue into OUTPUT_FOLDER/face.xml (codes and help
// texts, UTF-8) and OUTPUT_FOLDER/face.gif (one strip of 24 x 24 pictures, magenta where transparent).
// The output depends on nothing but this program: running it twice gives the same bytes.
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <cstdio>
#include <cstring>

#include "face_drawing.h"
#include "face_list.h"
#include "gif_writer.h"

using namespace facegen;

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

// Index 0 is the transparent magenta; then a 6x6x6 cube (without magenta) and the shades the faces use
// most, so that edges and fills keep their look.
Palette MakePalette(int& used) {
    // Fills all 256 entries: 1 magenta, 215 cube colours, 30 extra shades and 10 greys. Adding an
    // extra shade drops the last grey.
    Palette palette{};
    used = 0;
    palette[size_t(used++)] = kMagenta;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const uint32_t rgb = uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51);
                // The cube would produce magenta again at r = 5, g = 0, b = 5. Index 0 must remain
                // its only entry, since that colour means transparent.
                if (rgb != kMagenta) palette[size_t(used++)] = rgb;
            }
    const uint32_t extra[] = {0xFFCC33, 0xFFDD66, 0xFFE699, 0xFFF0BE, 0xF0B428, 0xBE7800, 0xDC2828, 0xFF96AA,
                              0x4696E6, 0x3C280A, 0x96DE6E, 0xAAD26E, 0x96C8FF, 0xBE8CE6, 0xFF785A, 0xFFDC96,
                              0xD2143C, 0x285AC8, 0x962020, 0xFAD23C, 0xF09600, 0x3CAA3C, 0x289640, 0xF03C46,
                              0x786432, 0xA0A0AA, 0x96A0B4, 0x282832, 0xFFE628, 0xDC8C00};
    for (uint32_t rgb : extra) palette[size_t(used++)] = rgb;
    // With 246 entries taken, the greys run from 17 to 170. Some, such as 51, repeat a cube
    // colour, which is harmless because Nearest keeps the first of equal matches.
    for (int grey = 17; used < 256; grey += 17) palette[size_t(used++)] = uint32_t(grey) * 0x010101;
    return palette;
}

// Searches linearly for the smallest weighted squared distance, in which green counts most and
// blue least. An opaque magenta pixel also gets a visible colour, because the search starts at 1.
uint8_t Nearest(const Palette& palette, int used, int r, int g, int b) {
    int best = 1;
    long bestDistance = -1;
    for (int i = 1; i < used; ++i) {  // never the transparent colour
        const int pr = int(palette[size_t(i)] >> 16), pg = int((palette[size_t(i)] >> 8) & 0xFF),
                  pb = int(palette[size_t(i)] & 0xFF);
        const long d = long(pr - r) * (pr - r) * 3 + long(pg - g) * (pg - g) * 4 + long(pb - b) * (pb - b) * 2;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return uint8_t(best);
}

// Half-covered pixels and beyond are blended over white (the display's background), the rest is magenta.
std::vector<uint8_t> Quantise(const QImage& strip, const Palette& palette, int used) {
    // The strip is premultiplied; blending by alpha in the loop needs the plain colour values.
    const QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint8_t> indices;
    indices.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            if (a < 128) {
                indices.push_back(0);
                continue;
            }
            // Adding 127 rounds to the nearest value. Black at alpha 128 gives (0 + 255 * 127 +
            // 127) / 255 = 127, a middle grey.
            auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            indices.push_back(Nearest(palette, used, over(qRed(px)), over(qGreen(px)), over(qBlue(px))));
        }
    }
    return indices;
}

// Needed because codes such as <3 and :'( contain XML markup characters. It works byte by byte,
// which keeps UTF-8 intact: the bytes of a multi-byte character are all above the ASCII range.
QByteArray Escaped(const char* utf8) {
    QByteArray out;
    for (const char* c = utf8; *c; ++c) {
        switch (*c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out += *c;
        }
    }
    return out;
}

QByteArray Xml(const std::vector<FaceItem>& faces) {
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!-- The emoticon catalogue, written by tools/face-gen: one Unit per picture of face.gif, in "
                     "its order. -->\n<Face>\n";
    for (const FaceItem& f : faces) {
        out += "  <Unit>\n    <Context>" + Escaped(f.code) + "</Context>\n";
        // The element is left out, not written empty, when there is no second code.
        if (*f.code1) out += "    <Context1>" + Escaped(f.code1) + "</Context1>\n";
        out += "    <Help>" + Escaped(f.help) + "</Help>\n  </Unit>\n";
    }
    out += "</Face>\n";
    return out;
}

// Between codes sharing a prefix the earlier wins, so a code that begins with an earlier one could never
// be recognised.
bool CodesReachable(const std::vector<FaceItem>& faces) {
    std::vector<QByteArray> codes;
    for (const FaceItem& f : faces) {
        for (const char* c : {f.code, f.code1}) {
            // An empty code would count as a prefix of every later one.
            if (!*c) continue;
            // Equal codes are caught too, as is a clash between the two codes of one item. The
            // reverse order passes: a shorter code may follow a longer one that begins with it.
            for (const QByteArray& earlier : codes)
                if (QByteArray(c).startsWith(earlier)) {
                    std::fprintf(stderr, "code %s can never match: %s comes first\n", c, earlier.constData());
                    return false;
                }
            codes.push_back(c);
        }
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure, just like a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must happen before QGuiApplication is constructed, which picks the platform plugin. The
    // offscreen plugin lets the tool run without a display; a value already set in the environment
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        // Exit code 2 means wrong usage, 1 a failed check or write.
        std::fprintf(stderr, "usage: zq-face-gen OUTPUT_FOLDER   (normally the checkout's resources/)\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const std::vector<FaceItem> faces = FaceList();
    if (!CodesReachable(faces)) return 1;

    QImage strip(kSide * int(faces.size()), kSide, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    // Raw rows are copied without conversion, so each picture must be at least 24 x 24 and use the
    // strip's own 4-byte premultiplied format. Picture i starts at byte i * 24 * 4 of each row.
    for (size_t i = 0; i < faces.size(); ++i)
        for (int y = 0; y < kSide; ++y)
            std::memcpy(strip.scanLine(y) + i * kSide * 4, faces[i].picture.constScanLine(y), kSide * 4);

    int used = 0;
    const Palette palette = MakePalette(used);
    const std::vector<uint8_t> indices = Quantise(strip, palette, used);
    const QByteArray gif = WriteGif(strip.width(), strip.height(), indices, palette);

    // What the client will see: the strip read back must give exactly the colours written.
    QBuffer buffer;
    // The data has to be set before the buffer is opened; QBuffer refuses to change it afterwards.
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    // A failed read gives a null image of size 0 x 0, which the size check below catches.
    const QImage back = QImageReader(&buffer, "gif").read().convertToFormat(QImage::Format_RGB32);
    if (back.size() != strip.size()) {
        std::fprintf(stderr, "the GIF does not read back\n");
        return 1;
    }
    // The comparison is with the palette colour, not with the original pixel, so it tests the
    // encoding and not the loss from quantising. The mask removes the alpha byte that pixel()
    // sets.
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            if ((back.pixel(x, y) & 0xFFFFFF) != palette[indices[size_t(y) * size_t(back.width()) + size_t(x)]]) {
                std::fprintf(stderr, "the GIF reads back wrong at %d,%d\n", x, y);
                return 1;
            }

    // Nothing is written until every check has passed, so a failed check leaves the old pair of
    // files in place. The XML is written only after the GIF succeeded.
    if (!WriteFile(root + "/face.gif", gif) || !WriteFile(root + "/face.xml", Xml(faces))) return 1;
    std::printf("%zu emoticons, %d x %d strip, %lld bytes of GIF\n", faces.size(), strip.width(), strip.height(),
                static_cast<long long>(gif.size()));
    return 0;
}
