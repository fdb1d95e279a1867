// The scroll-bar strips: 247 (vertical, used) and 246 (horizontal, loaded but never drawn).
// Layout of 247, per 16-pixel state column (normal x 0, hover x 16, pressed x 32):
//   rows 0-14 up arrow, 26-29 thumb top cap, 29-33 thumb body (stretched), 31-50 thumb grip,
//   90-92 thumb bottom cap, 92-191 track (normal column only), 442-456 down arrow.
// The pieces overlap by design (body/cap/grip share rows), so those shared rows are plain thumb rows.
// Rows no piece reads stay magenta.
#include "skin_style.h"

#include <QLinearGradient>
#include <QPainter>

namespace zq::skin {

namespace {

const QColor kTrackLine(236, 196, 166);
const QColor kThumbBorder(206, 86, 14);

QColor Track(int x) {
    if (x == 0) return kTrackLine;
    return Mix(QColor(255, 246, 238), QColor(255, 230, 210), x / 15.0);
}

QColor ThumbFill(int state, int x) {
    const QColor a[3] = {QColor(255, 172, 92), QColor(255, 194, 124), QColor(238, 108, 16)};
    const QColor b[3] = {QColor(255, 126, 28), QColor(255, 150, 58), QColor(214, 86, 0)};
    return Mix(a[state], b[state], (x - 2) / 11.0);
}

// One row of the thumb: inset by a track-coloured column on each side, a border, then the fill. `inset`
// rounds the ends off at the caps (0 = full body row).
void ThumbRow(QImage& img, int ox, int y, int state, int inset) {
    for (int x = 0; x < 16; ++x) {
        QColor c = Track(x);
        const int left = 1 + inset, right = 14 - inset;
        if (x == left || x == right) c = kThumbBorder;
        else if (x > left && x < right) c = inset == 2 ? kThumbBorder : ThumbFill(state, x);
        img.setPixelColor(ox + x, y, c);
    }
}

void Arrow(QImage& img, int ox, int oy, int state, bool up) {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(ox, oy, 16, 15), Track(8));
    const QColor tops[3] = {QColor(255, 250, 244), QColor(255, 255, 255), QColor(255, 204, 166)};
    const QColor bottoms[3] = {QColor(255, 226, 200), QColor(255, 238, 220), QColor(255, 228, 206)};
    QLinearGradient g(0, oy, 0, oy + 15);
    g.setColorAt(0, tops[state]);
    g.setColorAt(1, bottoms[state]);
    p.setBrush(g);
    p.setPen(QPen(state == 0 ? QColor(226, 146, 90) : kThumbBorder, 1));
    p.drawRoundedRect(QRectF(ox + 0.5, oy + 0.5, 15, 14), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(state == 2 ? QColor(170, 60, 0) : QColor(232, 96, 0));
    const double d = state == 2 ? 1 : 0;
    const double cx = ox + 8 + d * 0.5, cy = oy + 7.5 + d * 0.5;
    if (up) p.drawPolygon(QPolygonF({QPointF(cx - 4, cy + 2), QPointF(cx + 4, cy + 2), QPointF(cx, cy - 2.5)}));
    else p.drawPolygon(QPolygonF({QPointF(cx - 4, cy - 2), QPointF(cx + 4, cy - 2), QPointF(cx, cy + 2.5)}));
}

void VerticalStrip(QImage& img) {
    img.fill(colour::kMagenta);
    for (int state = 0; state < 3; ++state) {
        const int ox = state * 16;
        Arrow(img, ox, 0, state, true);
        Arrow(img, ox, 442, state, false);
        ThumbRow(img, ox, 26, state, 2);  // top cap: rounded end
        ThumbRow(img, ox, 27, state, 1);
        ThumbRow(img, ox, 28, state, 0);
        for (int y = 29; y <= 50; ++y) ThumbRow(img, ox, y, state, 0);  // body 29-33 and grip 31-50
        for (int ridge : {37, 40, 43}) {
            for (int x = 5; x <= 10; ++x) {
                img.setPixelColor(ox + x, ridge, Mix(ThumbFill(state, x), Qt::white, 0.55));
                img.setPixelColor(ox + x, ridge + 1, Mix(ThumbFill(state, x), QColor(150, 52, 0), 0.45));
            }
        }
        ThumbRow(img, ox, 90, state, 0);  // bottom cap
        ThumbRow(img, ox, 91, state, 1);
        ThumbRow(img, ox, 92, state, 2);
    }
    // Track, normal column only; its first row is the bottom cap's last row, which the stretched track
    // pushes out of sight above the bar.
    for (int y = 93; y < 192; ++y)
        for (int x = 0; x < 16; ++x) img.setPixelColor(x, y, Track(x));
}

}  // namespace

void AddScrollStrips(ResourceList& out) {
    out.push_back(Bitmap(247, 48, 457,
                         "vertical scroll-bar strip: state columns normal x 0, hover x 16, pressed x 32; up arrow y 0, "
                         "thumb top cap y 26, body y 29, grip y 31, bottom cap y 90, track y 92 (column 0), down arrow y 442",
                         "CSkinScrollBar (CSkinnedFriendTree, CChatDlg, CHistoryDlg)", VerticalStrip));
    out.push_back(Bitmap(246, 457, 48,
                         "horizontal scroll-bar strip (247 turned on its side); loaded with 247 but no bar uses it",
                         "CMainDlg (loaded only)", [](QImage& img) {
                             QImage v(48, 457, QImage::Format_RGB888);
                             VerticalStrip(v);
                             for (int y = 0; y < v.height(); ++y)
                                 for (int x = 0; x < v.width(); ++x) img.setPixel(y, x, v.pixel(x, y));
                         },
                         true));
}

}  // namespace zq::skin
