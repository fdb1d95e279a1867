// zq-skin-gallery OUTPUT_FOLDER: writes one PNG per toolkit element and scroll-bar state.
#include <QApplication>
#include <cstdio>

#include "frontends/qt/shell/skin_gallery.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. The
    // offscreen plugin needs no display; a value already set by the user stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString error;
    const auto files = zq::WriteSkinGallery(QString::fromLocal8Bit(argv[1]), &error);
    // An empty list is the sign of failure, and the error text may be empty too.
    if (files.empty()) {
        std::fprintf(stderr, "zq-skin-gallery: %s\n", qPrintable(error.isEmpty() ? QString("nothing rendered") : error));
        return 1;
    }
    for (const auto& f : files) std::printf("%s\n", qPrintable(f));
    return 0;
}
