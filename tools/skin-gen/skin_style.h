#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace zq::skin {

// The look in one place: change these and regenerate.
namespace colour {
inline const QColor kFrame(255, 108, 0);          // the frame fill every skinned dialog uses
inline const QColor kFrameLight(255, 168, 96);    // bevel highlight
inline const QColor kFrameShade(232, 92, 0);      // bevel shade
inline const QColor kFrameDark(204, 76, 0);
inline const QColor kOutline(150, 52, 0);         // outermost line of the window
inline const QColor kPanel(255, 255, 255);
inline const QColor kMagenta(255, 0, 255);        // colour key: transparent in layered windows
inline const QColor kCream(255, 246, 236);
inline const QColor kPeach(255, 222, 196);
inline const QColor kHistoryBack(254, 159, 43);   // the history viewer's background
inline const QColor kPageOrange(255, 109, 0);
inline const QColor kBird(58, 128, 222);          // the blue pigeon mascot
inline const QColor kBirdDark(28, 74, 160);
inline const QColor kBeak(255, 196, 40);
}  // namespace colour

enum class Kind { kBitmap, kIcon, kCursor };

struct SkinResource {
    int id = 0;
    Kind kind = Kind::kBitmap;
    int width = 0, height = 0;
    int hotX = -1, hotY = -1;       // cursors only
    bool sizeChosen = false;        // the size is ours, not fixed by the system
    bool roleGuessed = false;       // the system names the number but leaves its picture's role open
    std::string role;
    std::string usedBy;             // classes and windows that use it
    bool alpha = false;             // icons and cursors carry their own transparency
    std::function<void(QImage&)> draw;
};

using ResourceList = std::vector<SkinResource>;

// Caption band colour of row y (0..27): shared by the top edge, the corners and the caption buttons so that
// the opaque pieces meet without seams.
QColor CaptionRow(int y);
// Title strips (195-197 at 28 rows, 188-190 at 19 rows) and anything drawn on them.
QColor StripRow(int y, int height);
QColor Mix(const QColor& a, const QColor& b, double t);
QColor Grey(const QColor& c);  // the greyed (offline) look
QFont SkinFont(int pixelSize, bool bold);
void FillRows(QImage& img, const std::function<QColor(int)>& rowColour);

// A numbered bitmap drawn by `draw` into an opaque image of w x h.
SkinResource Bitmap(int id, int w, int h, std::string role, std::string usedBy, std::function<void(QImage&)> draw,
                    bool sizeChosen = false, bool roleGuessed = false);

void AddFramePieces(ResourceList& out);
void AddButtons(ResourceList& out);
void AddScrollStrips(ResourceList& out);
void AddFaces(ResourceList& out);
void AddIcons(ResourceList& out);
void AddPictures(ResourceList& out);

}  // namespace zq::skin
