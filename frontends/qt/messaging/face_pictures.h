#pragma once
#include <QImage>
#include <QString>
#include <vector>

#include "ui/messaging/face_manager.h"

namespace zq {

// The emoticon pictures: face.gif's first frame cut into squares as wide as the strip is high, with
// magenta 255,0,255 made transparent.
class CFacePictures {
public:
    // A missing or unreadable file leaves no pictures (false).
    bool Load(const QString& gifPath);
    // From an already decoded strip.
    void SetStrip(const QImage& strip);

    int Count() const { return int(m_pictures.size()); }
    QSize PictureSize() const { return m_pictures.empty() ? QSize() : m_pictures.front().size(); }
    // A null image out of range.
    QImage Picture(int index) const;
    const std::vector<QImage>& All() const { return m_pictures; }

private:
    std::vector<QImage> m_pictures;
};

// The program's one CFaceManager, with the catalogue and the pictures loaded on first use from face.xml
// and face.gif (program folder first, then the resource folder). Every display and the picker share it.
CFaceManager& ProgramFaces();
const CFacePictures& ProgramFacePictures();
// Picture i of the program's catalogue; null when there is none.
QImage FacePicture(int index);
// Every picture, and the picker's tool tips: the help text, a space and the code.
std::vector<QImage> FacePictureList();
std::vector<QString> FaceToolTips();
// Sets the catalogue's picture count and size from the pictures.
void AttachPictures(CFaceManager& faces, const CFacePictures& pictures);

}  // namespace zq
