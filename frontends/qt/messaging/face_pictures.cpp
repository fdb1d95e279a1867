/*
 * Cuts the emoticon strip into pictures and keeps one program-wide face manager together with
 * them. The first call to an accessor at the end builds that pair: catalogue, then pictures, then
 * the picture count and size handed to the catalogue. A file that is not found is skipped, leaving
 * its part empty.
 */
#include "frontends/qt/messaging/face_pictures.h"

#include <QFile>
#include <QImageReader>

#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

bool CFacePictures::Load(const QString& gifPath) {
    // Cleared before the file is tried, so a failed load does not leave the former pictures
    // behind.
    m_pictures.clear();
    QFile file(gifPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&file, "gif");
    QImage strip;
    if (!reader.read(&strip)) return false;  // the first frame only
    SetStrip(strip);
    return !m_pictures.empty();
}

void CFacePictures::SetStrip(const QImage& strip) {
    m_pictures.clear();
    const int side = strip.height();
    if (side <= 0) return;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    // Whole squares only: a strip 110 wide and 20 high gives 5 pictures and drops the last 10
    // columns. One narrower than its height gives none, which Load reports as false.
    const int count = argb.width() / side;
    m_pictures.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QImage picture = argb.copy(i * side, 0, side, side);
        for (int y = 0; y < side; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // The mask leaves alpha out of the comparison, so 0xFFFF00FF matches and becomes 0,
            // fully transparent.
            for (int x = 0; x < side; ++x)
                if ((line[x] & 0x00FFFFFF) == 0x00FF00FF) line[x] = 0;
        }
        m_pictures.push_back(std::move(picture));
    }
}

QImage CFacePictures::Picture(int index) const {
    if (index < 0 || index >= Count()) return {};
    return m_pictures[size_t(index)];
}

void AttachPictures(CFaceManager& faces, const CFacePictures& pictures) {
    // Without pictures this is the default QSize, and the catalogue is told count 0 and size -1 by
    // -1.
    const QSize size = pictures.PictureSize();
    faces.Catalog().SetPictures(pictures.Count(), size.width(), size.height());
}

namespace {

struct ProgramFaceData {
    CFaceManager manager;
    CFacePictures pictures;
    ProgramFaceData() {
        const std::string xml = CFaceManager::FindFile("face.xml");
        if (!xml.empty()) manager.Load(xml);
        const std::string gif = CFaceManager::FindFile("face.gif");
        if (!gif.empty()) pictures.Load(QString::fromStdString(gif));
        // Has to follow both loads, as it copies the count and size as they are now.
        AttachPictures(manager, pictures);
    }
};

ProgramFaceData& Data() {
    static ProgramFaceData data;  // UI thread only
    return data;
}

}  // namespace

CFaceManager& ProgramFaces() { return Data().manager; }
const CFacePictures& ProgramFacePictures() { return Data().pictures; }
QImage FacePicture(int index) { return Data().pictures.Picture(index); }

// Copies the list, but QImage shares its pixels, so the copy is cheap.
std::vector<QImage> FacePictureList() { return Data().pictures.All(); }

std::vector<QString> FaceToolTips() {
    std::vector<QString> tips;
    const CFaceCatalog& catalog = Data().manager.Catalog();
    // One tip per catalogue entry, in catalogue order, whatever the number of pictures. Help and
    // code are joined as GBK and converted together.
    for (const FaceEntry& entry : catalog.Entries())
        tips.push_back(CQtSkinCanvas::FromGbk(entry.m_help + " " + entry.m_code));
    return tips;
}

}  // namespace zq
