// Icons (PNG with alpha): the tray states (16x16), the blank and gift frames of the tray animations, and the
// window icons (32x32). All show the blue pigeon of the caption.
#include "skin_style.h"

#include <QPainter>
#include <QPainterPath>

namespace zq::skin {

namespace {

// Draws the tray and window icons with painter shapes on a canvas that the caller supplies.
// AddIcons only appends resources to the list; the drawing function held in each one runs later,
// when main has made a canvas and filled it with transparency. Bird, GiftBox and AppIcon lay out
// their shapes in a 32-unit square and let the painter scale that to the image, while
// PixelCrossBadge works in real pixels. Badge selects the mark that Bird puts over the pigeon.
enum class Badge { kNone, kMinus, kCross };

// The pigeon in a 32-unit square.
void DrawBird(QPainter& p, bool grey) {
    // Body colours go through this helper so that one flag greys the whole bird. The white of the
    // eye and the dark pupil bypass it and look the same in both versions.
    auto c = [grey](const QColor& col) { return grey ? Grey(col) : col; };
    p.setPen(QPen(c(colour::kBirdDark), 1.4));
    p.setBrush(c(colour::kBird));
    QPainterPath tail;
    tail.moveTo(1.5, 15);
    tail.lineTo(9, 18);
    tail.lineTo(7, 25);
    tail.closeSubpath();
    p.drawPath(tail);
    p.drawEllipse(QRectF(4, 12, 21, 17));  // body
    p.drawEllipse(QRectF(13, 3, 15, 15));  // head
    p.setPen(Qt::NoPen);
    p.setBrush(c(QColor(236, 244, 255)));
    p.drawEllipse(QRectF(13, 18, 10, 9));  // belly
    p.setBrush(c(colour::kBirdDark));
    p.drawEllipse(QRectF(6.5, 15.5, 11, 8));  // wing
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(19, 6.5, 6, 6));
    p.setBrush(QColor(20, 20, 40));
    p.drawEllipse(QRectF(21.3, 8, 3, 3.4));
    p.setBrush(c(colour::kBeak));
    p.setPen(QPen(c(QColor(200, 140, 0)), 0.8));
    QPainterPath beak;
    beak.moveTo(27, 9);
    beak.lineTo(31.5, 11.5);
    beak.lineTo(27, 14);
    beak.closeSubpath();
    p.drawPath(beak);
}

// Uses the same 32-unit coordinates as DrawBird, so it must run while the painter still has Bird's
// scale. The disc spans 17 to 31 on both axes and both marks are centred on its middle, 24.
void DrawBadge(QPainter& p, Badge b) {
    if (b == Badge::kNone) return;
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(17, 17, 14, 14));
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    if (b == Badge::kMinus) p.drawLine(QPointF(20.5, 24), QPointF(27.5, 24));
    else {
        p.drawLine(QPointF(21, 21), QPointF(27, 27));
        p.drawLine(QPointF(27, 21), QPointF(21, 27));
    }
}

// A pen-drawn cross blurs into a blob at 16 pixels, so the connection-lost badge is set pixel by pixel
// there: a red disc nine pixels across with a white cross of five in the lower right corner.
void PixelCrossBadge(QImage& img) {
    // The centre is fixed for a 16x16 image: 11 + 4 = 15 is the last valid pixel. Bird checks the
    // size before it calls this.
    const int cx = 11, cy = 11;
    const QColor red(220, 30, 30);
    // The limit of 20 rounds the disc: offset (4, 2) gives 20 and is painted, (4, 3) gives 25 and
    // is left out, so the top and bottom rows are five pixels wide.
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (dx * dx + dy * dy <= 20) img.setPixelColor(cx + dx, cy + dy, red);
    for (int k = -2; k <= 2; ++k) {
        img.setPixelColor(cx + k, cy + k, Qt::white);
        img.setPixelColor(cx + k, cy - k, Qt::white);
    }
}

// hardEdges: one-bit transparency, as icons looked before alpha-blended icons existed.
void Bird(QImage& img, bool grey, Badge badge, bool hardEdges) {
    // Both sides must be 16, because the pixel badge has fixed positions; at other sizes the cross
    // is drawn by DrawBadge.
    const bool pixelCross = badge == Badge::kCross && img.width() == 16 && img.height() == 16;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, !hardEdges);
    // At 16 pixels the factor is 0.5, which also thins the pens: the 1.4 outline becomes 0.7 of a
    // pixel.
    p.scale(img.width() / 32.0, img.height() / 32.0);
    DrawBird(p, grey);
    if (!pixelCross) DrawBadge(p, badge);
    // The painter has to finish before the code below reads and writes pixels directly in the same
    // image.
    p.end();
    if (pixelCross) PixelCrossBadge(img);
    if (hardEdges)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor c = img.pixelColor(x, y);
                // The cut is at half: alpha 127 becomes 0 and 128 becomes 255, so no partly
                // transparent pixel remains.
                c.setAlpha(c.alpha() >= 128 ? 255 : 0);
                img.setPixelColor(x, y, c);
            }
}

void GiftBox(QImage& img) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(img.width() / 32.0, img.height() / 32.0);
    p.setPen(QPen(QColor(150, 10, 30), 1.2));
    p.setBrush(QColor(230, 40, 60));
    p.drawRect(QRectF(5, 14, 22, 16));
    p.setBrush(QColor(250, 80, 96));
    p.drawRect(QRectF(3, 9, 26, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 40));
    // The ribbon runs from y 9 to 30 and must come after the box and the lid, since it crosses
    // both. The two loops of the bow meet above its middle, at x 16.
    p.drawRect(QRectF(14, 9, 4, 21));
    p.setPen(QPen(QColor(255, 210, 40), 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 2.5, 8, 6.5));
    p.drawEllipse(QRectF(16, 2.5, 8, 6.5));
}

void AppIcon(QImage& img, bool disc) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(img.width() / 32.0, img.height() / 32.0);
    p.setPen(QPen(QColor(190, 66, 0), 1));
    p.setBrush(colour::kFrame);
    // The half-unit inset keeps the outline whole: a pen one unit wide centred on 0.5 covers 0 to
    // 1.
    if (disc) p.drawEllipse(QRectF(0.5, 0.5, 31, 31));
    else p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 7, 7);
    // Moving before shrinking keeps the offset in full units. The bird's square becomes 25 units
    // wide with a margin of 3.5 on each side, as 3.5 + 25 + 3.5 = 32.
    p.translate(3.5, 3.5);
    p.scale(25.0 / 32.0, 25.0 / 32.0);
    DrawBird(p, false);
}

SkinResource Icon(int id, int size, std::string role, std::string usedBy, std::function<void(QImage&)> draw,
                  bool sizeChosen = false) {
    // Bitmap fills in the common fields, then the kind and alpha are changed. The kind selects the
    // output folder, and alpha makes main supply an ARGB canvas that starts transparent instead of
    // magenta.
    SkinResource r = Bitmap(id, size, size, std::move(role), std::move(usedBy), std::move(draw), sizeChosen);
    r.kind = Kind::kIcon;
    r.alpha = true;
    return r;
}

}  // namespace

// The order of the entries is free because main sorts the list. A number may occur once per kind:
// 195 is both an icon here and a bitmap in the preview, but a second icon 195 would stop the run.
void AddIcons(ResourceList& out) {
    const std::string tray = "CSystemTray, CMainDlg";
    out.push_back(Icon(248, 16, "tray: online (the online icon on current systems)", tray,
                       [](QImage& i) { Bird(i, false, Badge::kNone, false); }));
    out.push_back(Icon(138, 16, "tray: online (the online icon on old systems; one-bit transparency)", tray,
                       [](QImage& i) { Bird(i, false, Badge::kNone, true); }));
    out.push_back(Icon(137, 16, "tray: connecting animation frame (grey pigeon), alternates with the online icon", tray,
                       [](QImage& i) { Bird(i, true, Badge::kNone, false); }));
    out.push_back(Icon(224, 16, "tray: offline by the user's choice (grey pigeon, red minus)", tray,
                       [](QImage& i) { Bird(i, true, Badge::kMinus, false); }));
    out.push_back(Icon(242, 16, "tray: connection lost (grey pigeon, red cross)", tray,
                       [](QImage& i) { Bird(i, true, Badge::kCross, false); }));
    out.push_back(Icon(243, 16, "tray: unread system notice animation frame (gift box)", tray, GiftBox));
    // Drawing nothing is enough, as the canvas is already transparent when this runs.
    out.push_back(Icon(195, 16, "tray: blank animation frame (fully transparent)", tray, [](QImage&) {}));
    out.push_back(Icon(128, 32, "large window icon of the modeless windows", "CMainDlg (ShowChildWindow)",
                       [](QImage& i) { AppIcon(i, false); }, true));
    out.push_back(Icon(245, 32, "window icon (large and small; scaled down for the small slot)",
                       "CMainDlg, every modeless window (ShowChildWindow)", [](QImage& i) { AppIcon(i, true); }, true));
}

}  // namespace zq::skin
