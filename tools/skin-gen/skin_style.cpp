/*
 * Supplies the colour arithmetic, row gradients, font settings and record builder shared by the
 * code that draws the skin's pictures. A row's colour depends only on y (and the strip height), so
 * pieces painted separately agree where their rows meet; FillRows turns such a function into
 * pixels.
 */
#include "skin_style.h"

#include <algorithm>
#include <cmath>

namespace zq::skin {

QColor Mix(const QColor& a, const QColor& b, double t) {
    // CaptionRow relies on this clamp: row 27 gives 25 / 25 = 1, and lower rows simply stay at the
    // frame colour.
    t = std::clamp(t, 0.0, 1.0);
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

QColor CaptionRow(int y) {
    if (y <= 0) return colour::kOutline;
    if (y == 1) return colour::kFrameLight;
    // a soft glow at the top that settles on the frame fill where the caption band ends
    return Mix(QColor(255, 146, 52), colour::kFrame, (y - 2) / 25.0);
}

QColor StripRow(int y, int height) {
    if (y <= 0) return QColor(226, 90, 0);
    if (y >= height - 1) return QColor(190, 66, 0);
    if (y == 1) return QColor(255, 196, 140);
    // At height 28 the blend runs from row 2 (0 / 24) to row 26 (24 / 24). The max keeps a height
    // of 4 or less from dividing by zero or a negative number.
    return Mix(QColor(255, 164, 74), QColor(255, 116, 12), (y - 2) / double(std::max(1, height - 4)));
}

QColor Grey(const QColor& c) {
    const int g = static_cast<int>(std::lround(0.30 * c.red() + 0.59 * c.green() + 0.11 * c.blue()));
    // Squeezes the brightness range and lifts it: black becomes 41 and white 240.
    const int v = static_cast<int>(std::lround(g * 0.78 + 255 * 0.16));
    return QColor(v, v, v, c.alpha());
}

QFont SkinFont(int pixelSize, bool bold) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void FillRows(QImage& img, const std::function<QColor(int)>& rowColour) {
    for (int y = 0; y < img.height(); ++y) {
        const QRgb c = rowColour(y).rgba();
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, c);
    }
}

SkinResource Bitmap(int id, int w, int h, std::string role, std::string usedBy, std::function<void(QImage&)> draw,
                    bool sizeChosen, bool roleGuessed) {
    SkinResource r;
    r.id = id;
    r.width = w;
    r.height = h;
    r.role = std::move(role);
    r.usedBy = std::move(usedBy);
    r.draw = std::move(draw);
    r.sizeChosen = sizeChosen;
    r.roleGuessed = roleGuessed;
    return r;
}

}  // namespace zq::skin
