#pragma once
#include <QImage>
#include <QString>
#include <vector>

namespace zq {

struct SkinGalleryImage {
    QString name;  // file name without ".png"
    QImage image;  // ARGB32; what lies outside a window's mask is transparent
};

// Renders every element of the skinned toolkit, and a scroll bar in each state, as it would be
// shown. Needs a QApplication (the offscreen platform will do).
std::vector<SkinGalleryImage> RenderSkinGallery();
// Writes the gallery as PNG files into `folder` (created when missing); returns the files written,
// or an empty list with `error` set.
std::vector<QString> WriteSkinGallery(const QString& folder, QString* error);

}  // namespace zq
