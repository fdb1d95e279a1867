// The dialog frame (140-148 and the square corners 238-241), the panel frame pieces (172-187), the title
// strips (188-190, 195-197), the caption picture 162 and the bullet 217.
#include "skin_style.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zq::skin {

namespace {

constexpr int kCaption = 28;  // the caption band: the rows where a press moves the window end at 28

// Columns of the left edge, rows of the bottom edge, columns of the right edge (outermost last).
QColor RightColumn(int i) {  // i: 0 innermost .. 3 outermost
    // FramePixel passes 3 minus the distance to the edge: distance 0 takes the outline, distance 1
    // the dark shade.
    static const QColor cols[4] = {colour::kFrame, colour::kFrameShade, colour::kFrameDark, colour::kOutline};
    return cols[i];
}
// Compares HSL lightness; on a tie the first colour stays.
QColor Darker(const QColor& a, const QColor& b) { return a.lightness() <= b.lightness() ? a : b; }

// Base colour of a frame pixel given its distances to the outer edges of the window (-1 = far away): an
// outline all round, a light bevel top and left, a shaded bevel right and bottom.
QColor FramePixel(int y, int fromLeft, int fromRight, int fromBottom) {
    // Only rows above 28 take the caption's colours. Pieces that lie lower in the window pass
    // kCaption + 10 for y, which gives the plain frame colour and also avoids the outline of row
    // 0.
    QColor c = y < kCaption ? CaptionRow(y) : colour::kFrame;
    // The third pixel from the edge is blended with the base colour instead of replacing it, so
    // the caption's row colours still show through the start of the bevel. A distance of -1 fails
    // the range test and skips the edge.
    if (fromRight >= 0 && fromRight < 3) c = fromRight == 2 ? Mix(c, colour::kFrameShade, 0.6) : RightColumn(3 - fromRight);
    // In the bottom-right corner both bevels claim the same pixels. Keeping the darker candidate
    // stops the bottom edge from simply overwriting the right one.
    if (fromBottom >= 0 && fromBottom < 3)
        c = Darker(c, fromBottom == 2 ? Mix(c, colour::kFrameShade, 0.6) : RightColumn(3 - fromBottom));
    // The light column ends two rows above the bottom, so the dark line and the outline there run
    // on to the left edge.
    if (fromLeft == 1 && !(fromBottom >= 0 && fromBottom < 2) && y > 0) c = colour::kFrameLight;
    // Comes last because the left and top outlines override every bevel they cross.
    if (fromLeft == 0 || y == 0) c = colour::kOutline;
    return c;
}

// Cuts a rounded corner: pixels outside the arc become magenta (transparent in the layered window), the arc
// itself the outline colour. (cx, cy) is the corner of the image that is rounded.
void RoundCorner(QImage& img, int cornerX, int cornerY, int radius) {
    // cornerX and cornerY are 0 for left or top and 1 for right or bottom. The arc's centre lies
    // one radius inside the chosen corner: with radius 6, an 8-pixel-wide right-hand piece has cx
    // = 2.
    const double cx = cornerX == 0 ? radius : img.width() - radius;
    const double cy = cornerY == 0 ? radius : img.height() - radius;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Measuring from pixel centres keeps the curve symmetrical about the corner's
            // diagonal.
            const double px = x + 0.5, py = y + 0.5;
            const bool inX = cornerX == 0 ? px < cx : px > cx;
            const bool inY = cornerY == 0 ? py < cy : py > cy;
            // Only the quadrant between the arc's centre and the corner is touched; the rest of
            // the piece keeps its pixels.
            if (!inX || !inY) continue;
            const double d = std::hypot(px - cx, py - cy);
            // Pixels are replaced whole, not blended, because the transparent colour has to be
            // exactly magenta. With radius 6, pixel (1, 1) is 6.36 from the centre and becomes
            // magenta, (2, 2) at 4.95 becomes outline, (3, 2) at 4.30 gets the light bevel in the
            // top-left corner, and (3, 3) at 3.54 stays as it was.
            if (d > radius - 0.1) img.setPixelColor(x, y, colour::kMagenta);
            else if (d > radius - 1.25) img.setPixelColor(x, y, colour::kOutline);
            else if (d > radius - 2.3 && cornerX == 0 && cornerY == 0) img.setPixelColor(x, y, colour::kFrameLight);
        }
    }
}

// Coordinates are pixels of the top-left piece, with no scaling. The frame must be painted first,
// since the bird goes over it, and the whole figure stays above row 28, where the caption's rule
// is drawn.
void DrawMascot(QImage& img) {
    // the blue pigeon, sitting in the caption band left of the title
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Mostly transparent, so the caption's rows show through the shadow.
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QRectF(5.5, 21.5, 18, 4));  // shadow on the band
    p.setBrush(colour::kBird);
    QPainterPath tail;
    tail.moveTo(4, 15);
    tail.lineTo(9, 17);
    tail.lineTo(8, 21);
    tail.closeSubpath();
    p.drawPath(tail);
    // Overlaps the tail's tip, so the tail seems to grow out from behind the body.
    p.drawEllipse(QRectF(6, 10, 16, 13));  // body
    p.setBrush(QColor(236, 244, 255));
    p.drawEllipse(QRectF(12, 15, 9, 7.5));  // belly
    p.setBrush(colour::kBird);
    // Drawn after the belly in order to cover its upper edge.
    p.drawEllipse(QRectF(12.5, 3.5, 11, 10.5));  // head
    p.setBrush(colour::kBirdDark);
    p.drawEllipse(QRectF(7.5, 13, 8, 6));  // wing
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(17.3, 6, 4.4, 4.4));
    p.setBrush(QColor(20, 20, 40));
    // The pupil sits slightly right of the white's centre (20.1 against 19.5), so the bird looks
    // towards its beak.
    p.drawEllipse(QRectF(19, 7.2, 2.2, 2.4));
    p.setBrush(colour::kBeak);
    QPainterPath beak;
    beak.moveTo(23, 8.5);
    beak.lineTo(27.5, 10.2);
    beak.lineTo(23, 11.8);
    beak.closeSubpath();
    p.drawPath(beak);
    p.setBrush(QColor(255, 140, 160, 170));
    p.drawEllipse(QRectF(15, 10, 3, 2));  // cheek
    p.setBrush(colour::kBeak);
    // The feet end at y = 25, within the shadow's rows.
    p.drawRect(QRectF(13, 22.5, 1.5, 2.5));  // feet
    p.drawRect(QRectF(17, 22.5, 1.5, 2.5));
}

// The order matters: frame, mascot, rule, then the rounding, which must come last so that nothing
// paints over its magenta and outline pixels. The piece must be taller than 28 rows, as the rule
// lies in row 28.
void TopLeft(QImage& img, bool rounded) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, FramePixel(y, x, -1, -1));
    DrawMascot(img);
    // Starts at column 2 to leave the window's outline and light bevel unbroken on the left.
    for (int x = 2; x < img.width(); ++x) img.setPixelColor(x, kCaption, colour::kOutline);  // the caption's rule
    if (rounded) RoundCorner(img, 0, 0, 6);
}

// Distances count from the image's right side: in an 8-pixel-wide piece, column 7 is the outline
// and columns 0-4 carry no bevel, so they continue the tiled top edge. The piece ends with the
// caption band, so it has no rule to draw.
void TopRight(QImage& img, bool rounded) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, FramePixel(y, -1, img.width() - 1 - x, -1));
    if (rounded) RoundCorner(img, 1, 0, 6);
}

// y runs down the image while FramePixel wants the distance from the bottom, so the last row is 0.
// The top of the piece has no bottom bevel and continues the tiled left edge.
void BottomLeft(QImage& img, bool rounded) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, FramePixel(kCaption + 10, x, -1, img.height() - 1 - y));
    if (rounded) RoundCorner(img, 0, 1, 5);
}

// The one piece where the right and bottom bevels meet, so it depends on FramePixel choosing the
// darker of the two.
void BottomRight(QImage& img, bool rounded) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, FramePixel(kCaption + 10, -1, img.width() - 1 - x, img.height() - 1 - y));
    if (rounded) RoundCorner(img, 1, 1, 5);
}

// Panel frame pieces are 2x2: one dark and one light line, in the order the edge needs.
struct PanelLook { QColor outer, inner, soft; };
const PanelLook kInnerPanel{QColor(206, 86, 14), QColor(255, 216, 190), QColor(236, 132, 60)};
// The light and dark lines are swapped compared with kInnerPanel: here the outer line is the light
// one, which makes the frame look engraved.
const PanelLook kOuterPanel{QColor(255, 176, 118), QColor(200, 74, 0), QColor(255, 140, 50)};

enum class Piece { kLeft, kTop, kRight, kBottom, kTopLeft, kBottomLeft, kTopRight, kBottomRight };

// Expects a 2x2 image and sets all four pixels. Edge pieces don't change along their length, so
// they tile. Corner pieces put the soft colour on the outermost pixel and the inner colour on the
// one facing the panel. The top-left corner's right column is outer over inner, the same as the
// top edge, so the lines join without a step; a change to one piece must keep its neighbours
// matching.
void PanelPiece(QImage& img, const PanelLook& l, Piece piece) {
    auto set = [&](int x, int y, const QColor& c) { img.setPixelColor(x, y, c); };
    switch (piece) {
    case Piece::kLeft: set(0, 0, l.outer); set(0, 1, l.outer); set(1, 0, l.inner); set(1, 1, l.inner); break;
    case Piece::kTop: set(0, 0, l.outer); set(1, 0, l.outer); set(0, 1, l.inner); set(1, 1, l.inner); break;
    case Piece::kRight: set(0, 0, l.inner); set(0, 1, l.inner); set(1, 0, l.outer); set(1, 1, l.outer); break;
    case Piece::kBottom: set(0, 0, l.inner); set(1, 0, l.inner); set(0, 1, l.outer); set(1, 1, l.outer); break;
    case Piece::kTopLeft: set(0, 0, l.soft); set(1, 0, l.outer); set(0, 1, l.outer); set(1, 1, l.inner); break;
    case Piece::kBottomLeft: set(0, 1, l.soft); set(1, 1, l.outer); set(0, 0, l.outer); set(1, 0, l.inner); break;
    case Piece::kTopRight: set(1, 0, l.soft); set(0, 0, l.outer); set(1, 1, l.outer); set(0, 1, l.inner); break;
    case Piece::kBottomRight: set(1, 1, l.soft); set(0, 1, l.outer); set(1, 0, l.outer); set(0, 0, l.inner); break;
    }
}

// Strips: 3-pixel caps and a middle piece that tiles; the caps round the band off a little.
enum class StripPart { kLeft, kMiddle, kRight };
// Expects an image 3 pixels wide; the height may vary, because StripRow gets it along with the
// row.
void StripPiece(QImage& img, StripPart part) {
    const int h = img.height();
    for (int y = 0; y < h; ++y) {
        const QColor row = StripRow(y, h);
        for (int x = 0; x < 3; ++x) {
            QColor c = row;
            // The edge is the cap's outermost column and the bevel the one beside it. The third
            // column keeps the plain row colour and so meets the middle piece without a seam. The
            // middle has neither, so it is the same in every column and can tile.
            const bool edge = (part == StripPart::kLeft && x == 0) || (part == StripPart::kRight && x == 2);
            const bool bevel = (part == StripPart::kLeft && x == 1) || (part == StripPart::kRight && x == 1);
            // The bevel is lightened on the left and darkened on the right, like the bevels of the
            // dialog frame.
            if (edge) c = QColor(214, 84, 0);
            else if (bevel) c = part == StripPart::kLeft ? Mix(row, Qt::white, 0.28) : Mix(row, QColor(190, 66, 0), 0.3);
            // The two end pixels of the edge are blended with the frame colour, which softens the
            // corner and makes it look rounded.
            if (edge && (y == 0 || y == h - 1)) c = Mix(QColor(214, 84, 0), colour::kFrame, 0.6);
            img.setPixelColor(x, y, c);
        }
    }
}


}  // namespace

void AddFramePieces(ResourceList& out) {
    const std::string dlg = "CSkinDialog";
    // Edges: the top edge is the caption band; the left edge is as wide as the top-left corner because the
    // painter tiles it over that width. The painter's clip reaches one pixel past the tiled area: the left
    // edge is one column wider than the corner so that column comes from the piece itself; below the top
    // edge the clip repeats its outline row, which the top-left corner continues as the caption's rule.
    out.push_back(Bitmap(140, 8, kCaption, "dialog frame, top edge (caption band, tiled)", dlg,
                         [](QImage& i) { for (int y = 0; y < i.height(); ++y) for (int x = 0; x < i.width(); ++x) i.setPixelColor(x, y, FramePixel(y, -1, -1, -1)); },
                         true));
    out.push_back(Bitmap(142, 37, 8, "dialog frame, left edge (tiled; as wide as the top-left corner, plus the clip's extra column)", dlg,
                         [](QImage& i) { for (int y = 0; y < i.height(); ++y) for (int x = 0; x < i.width(); ++x) i.setPixelColor(x, y, FramePixel(kCaption + 10, x, -1, -1)); },
                         true));
    // Only 4 pixels wide against 8 for the corners. They still line up, because both count their
    // columns from the window's outer edge.
    out.push_back(Bitmap(145, 4, 8, "dialog frame, right edge (tiled)", dlg,
                         [](QImage& i) { for (int y = 0; y < i.height(); ++y) for (int x = 0; x < i.width(); ++x) i.setPixelColor(x, y, FramePixel(kCaption + 10, -1, i.width() - 1 - x, -1)); },
                         true));
    out.push_back(Bitmap(148, 8, 4, "dialog frame, bottom edge (tiled)", dlg,
                         [](QImage& i) { for (int y = 0; y < i.height(); ++y) for (int x = 0; x < i.width(); ++x) i.setPixelColor(x, y, FramePixel(kCaption + 10, -1, -1, i.height() - 1 - y)); },
                         true));
    out.push_back(Bitmap(144, 36, 88, "dialog frame, top-left corner with the pigeon mascot and the caption band; rounded, outer corner magenta", dlg,
                         [](QImage& i) { TopLeft(i, true); }));
    out.push_back(Bitmap(143, 36, 8, "dialog frame, bottom-left corner; rounded, outer corner magenta", dlg,
                         [](QImage& i) { BottomLeft(i, true); }, true));
    out.push_back(Bitmap(147, 8, kCaption, "dialog frame, top-right corner; rounded, outer corner magenta", dlg,
                         [](QImage& i) { TopRight(i, true); }, true));
    out.push_back(Bitmap(146, 8, 8, "dialog frame, bottom-right corner; rounded, outer corner magenta", dlg,
                         [](QImage& i) { BottomRight(i, true); }, true));
    // The square set repeats the sizes of the rounded one, so either fits the same edge pieces. It
    // skips RoundCorner, as magenta would be visible in a window without a colour key.
    out.push_back(Bitmap(238, 36, 88, "dialog frame, square top-left corner with the mascot (window without colour key)", dlg,
                         [](QImage& i) { TopLeft(i, false); }));
    out.push_back(Bitmap(241, 36, 8, "dialog frame, square bottom-left corner (window without colour key)", dlg,
                         [](QImage& i) { BottomLeft(i, false); }, true));
    out.push_back(Bitmap(240, 8, kCaption, "dialog frame, square top-right corner (window without colour key)", dlg,
                         [](QImage& i) { TopRight(i, false); }, true));
    out.push_back(Bitmap(239, 8, 8, "dialog frame, square bottom-right corner (window without colour key)", dlg,
                         [](QImage& i) { BottomRight(i, false); }, true));

    out.push_back(Bitmap(162, 30, 16, "caption picture: the product name \"蓝鸽\"", "CSkinDialog, CMainDlg", [](QImage& i) {
        // Row 0 of this picture has the colour of caption row 6, so it blends in only when placed
        // 6 rows below the window's top.
        FillRows(i, [](int y) { return CaptionRow(y + 6); });
        QPainter p(&i);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(SkinFont(14, true));
        // The dark text, one pixel right and down, must come first so that the white text covers
        // it and leaves a shadow.
        p.setPen(colour::kFrameDark);
        p.drawText(QRect(1, 1, 30, 16), Qt::AlignCenter, QStringLiteral("蓝鸽"));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 30, 16), Qt::AlignCenter, QStringLiteral("蓝鸽"));
    }));

    struct PanelEntry { int id; const PanelLook* look; Piece piece; const char* what; };
    // Each row pairs a resource id with the look and piece drawn for it; an id with the wrong
    // piece would put a line on the wrong side of a panel.
    const PanelEntry panels[] = {
        {187, &kInnerPanel, Piece::kLeft, "left"}, {183, &kInnerPanel, Piece::kTop, "top"},
        {182, &kInnerPanel, Piece::kRight, "right"}, {184, &kInnerPanel, Piece::kBottom, "bottom"},
        {185, &kInnerPanel, Piece::kTopLeft, "top-left"}, {186, &kInnerPanel, Piece::kBottomLeft, "bottom-left"},
        {180, &kInnerPanel, Piece::kTopRight, "top-right"}, {181, &kInnerPanel, Piece::kBottomRight, "bottom-right"},
        {177, &kOuterPanel, Piece::kLeft, "left"}, {174, &kOuterPanel, Piece::kTop, "top"},
        {176, &kOuterPanel, Piece::kRight, "right"}, {175, &kOuterPanel, Piece::kBottom, "bottom"},
        {178, &kOuterPanel, Piece::kTopLeft, "top-left"}, {179, &kOuterPanel, Piece::kBottomLeft, "bottom-left"},
        {172, &kOuterPanel, Piece::kTopRight, "top-right"}, {173, &kOuterPanel, Piece::kBottomRight, "bottom-right"},
    };
    for (const auto& e : panels) {
        // Compares addresses, not colours, so an entry must point at kInnerPanel itself to get the
        // white-panel description.
        const bool inner = e.look == &kInnerPanel;
        out.push_back(Bitmap(e.id, 2, 2,
                             std::string(inner ? "panel frame (white panels), " : "outer panel frame (engraved), ") + e.what + " piece",
                             inner ? "CMainDlg, CChatDlg, CHistoryDlg, CAddFriendDlg, CInviteDlg, CSysMsgDlg, CSettingsDlg, CProfileDlg, CInfoPage"
                                   : "CMainDlg",
                             [look = *e.look, piece = e.piece](QImage& i) { PanelPiece(i, look, piece); }));
    }

    const std::string strip28 = "CChatDlg, CAddFriendDlg, CInviteDlg, CSettingsDlg, CProfileDlg, CInfoPage, CSoundPage, CHotKeyPage, COtherPage";
    // The same drawing serves both strip heights; only the picture's height decides which rows
    // StripRow is asked for.
    out.push_back(Bitmap(197, 3, 28, "title strip (28 rows), left cap", strip28, [](QImage& i) { StripPiece(i, StripPart::kLeft); }));
    out.push_back(Bitmap(196, 3, 28, "title strip (28 rows), middle (tiled)", strip28, [](QImage& i) { StripPiece(i, StripPart::kMiddle); }));
    out.push_back(Bitmap(195, 3, 28, "title strip (28 rows), right cap", strip28, [](QImage& i) { StripPiece(i, StripPart::kRight); }));
    out.push_back(Bitmap(190, 3, 19, "title strip (19 rows), left cap", "CMainDlg", [](QImage& i) { StripPiece(i, StripPart::kLeft); }));
    out.push_back(Bitmap(189, 3, 19, "title strip (19 rows), middle (tiled)", "CMainDlg", [](QImage& i) { StripPiece(i, StripPart::kMiddle); }));
    out.push_back(Bitmap(188, 3, 19, "title strip (19 rows), right cap", "CMainDlg", [](QImage& i) { StripPiece(i, StripPart::kRight); }));

    out.push_back(Bitmap(217, 8, 8, "bullet before a page heading on a title strip", "CProfileDlg, CInfoPage, CSoundPage, CHotKeyPage, COtherPage", [](QImage& i) {
        // Rows 10-17 of a 28-row strip: (28 - 8) / 2 = 10, so the bullet blends in when it is
        // centred vertically on the strip.
        FillRows(i, [](int y) { return StripRow(y + 10, 28); });
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A half-transparent diamond centred on (4.5, 4.5), drawn first; the white one centred on
        // (4, 4) leaves a thin shadow at the lower right.
        p.setBrush(QColor(190, 66, 0, 120));
        p.drawPolygon(QPolygonF({QPointF(4.5, 1), QPointF(8, 4.5), QPointF(4.5, 8), QPointF(1, 4.5)}));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(4, 0.3), QPointF(7.7, 4), QPointF(4, 7.7), QPointF(0.3, 4)}));
        p.setBrush(colour::kFrame);
        // 2.8 + 1.2 = 4, so the dot sits in the middle of the white diamond.
        p.drawEllipse(QRectF(2.8, 2.8, 2.4, 2.4));
    }));
}

}  // namespace zq::skin
