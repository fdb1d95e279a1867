// zq-skin-gen OUTPUT_FOLDER: draws every numbered bitmap and icon of the skin into
// OUTPUT_FOLDER/{bitmaps,icons}/<number>.png and writes OUTPUT_FOLDER/manifest.tsv (a numbered cursor would
// go to cursors/; the client names none today).
#include "preview.h"
#include "skin_style.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace zq::skin;

namespace {

const char* KindName(Kind k) { return k == Kind::kBitmap ? "bitmap" : k == Kind::kIcon ? "icon" : "cursor"; }
const char* FolderName(Kind k) { return k == Kind::kBitmap ? "bitmaps" : k == Kind::kIcon ? "icons" : "cursors"; }

bool WriteManifest(const QString& path, const ResourceList& list) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    QTextStream out(&f);
    out.setEncoding(QStringConverter::Utf8);
    out << "# Numbered pictures of the skin, written by tools/skin-gen (do not edit by hand: change the generator\n"
           "# and regenerate). One row per resource, tab-separated. size: \"given\" when the program relies on that\n"
           "# size, \"chosen\" when it is the skin's own choice. role_note: \"guessed\" when the role of the picture\n"
           "# was not fixed and the skin chose one. hotspot_x/hotspot_y: cursors only, else -.\n";
    out << "number\tkind\twidth\theight\thotspot_x\thotspot_y\tsize\trole_note\trole\tused_by\n";
    for (const auto& r : list) {
        const bool cursor = r.kind == Kind::kCursor;
        out << r.id << '\t' << KindName(r.kind) << '\t' << r.width << '\t' << r.height << '\t'
            << (cursor ? QString::number(r.hotX) : QStringLiteral("-")) << '\t'
            << (cursor ? QString::number(r.hotY) : QStringLiteral("-")) << '\t'
            << (r.sizeChosen ? "chosen" : "given") << '\t' << (r.roleGuessed ? "guessed" : "-") << '\t'
            << QString::fromStdString(r.role) << '\t' << QString::fromStdString(r.usedBy) << '\n';
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // the font database needs it; nothing is shown
    if (argc == 4 && QByteArray(argv[1]) == "--preview")
        return WritePreview(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: zq-skin-gen OUTPUT_FOLDER               (normally the checkout's resources/)\n"
                     "       zq-skin-gen --preview RESOURCES OUT.png (a sheet of the pieces put together)\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);

    ResourceList list;
    AddFramePieces(list);
    AddButtons(list);
    AddScrollStrips(list);
    AddFaces(list);
    AddIcons(list);
    AddPictures(list);
    std::sort(list.begin(), list.end(), [](const SkinResource& a, const SkinResource& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.id < b.id;
    });

    std::set<std::pair<int, int>> seen;
    int failures = 0;
    for (const auto& r : list) {
        if (!seen.insert({static_cast<int>(r.kind), r.id}).second) {
            std::fprintf(stderr, "%s %d is drawn twice\n", KindName(r.kind), r.id);
            return 1;
        }
        const QString dir = root + '/' + FolderName(r.kind);
        if (!QDir().mkpath(dir)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(dir));
            return 1;
        }
        QImage img(r.width, r.height, r.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        img.fill(r.alpha ? QColor(0, 0, 0, 0) : colour::kMagenta);
        r.draw(img);
        if (img.width() != r.width || img.height() != r.height) {
            std::fprintf(stderr, "%s %d: drawn at the wrong size\n", KindName(r.kind), r.id);
            return 1;
        }
        const QString file = dir + '/' + QString::number(r.id) + ".png";
        if (!img.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    if (!WriteManifest(root + "/manifest.tsv", list)) {
        std::fprintf(stderr, "cannot write %s/manifest.tsv\n", qPrintable(root));
        return 1;
    }
    std::printf("%zu pictures written to %s\n", list.size(), qPrintable(root));
    return failures ? 1 : 0;
}
