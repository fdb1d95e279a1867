/*
 * Builds strips, frames and texts from canvas calls. Sizes are looked up first and pieces are
 * placed from them, with bands tiled through TileBlt and caps or corners blitted over their ends.
 * Both frame kinds share DrawPieces and differ in the fill and the edge length. Later drawing
 * covers earlier drawing, so the order of calls matters.
 */
#include "ui/shell/skin_painter.h"

#include "ui/shell/skin_font.h"

namespace zq {

namespace {
struct Size {
    int w = 0, h = 0;
    bool ok = false;
};
Size SizeOf(const ISkinCanvas& dc, int id) {
    Size s;
    s.ok = id != 0 && dc.BitmapSize(id, s.w, s.h);
    // A missing picture counts as 0x0, so the layout sums can use its size unchecked and its
    // neighbours close up.
    if (!s.ok) s.w = s.h = 0;
    return s;
}
// A whole picture tiled over a band.
void TileWhole(ISkinCanvas& dc, int x, int y, int w, int h, int id) {
    const Size s = SizeOf(dc, id);
    if (s.ok) CSkinPainter::TileBlt(dc, x, y, w, h, id, 0, 0, s.w, s.h);
}
}  // namespace

void CSkinPainter::DrawBitmap(int id, int x, int y, ISkinCanvas& dc) {
    const Size s = SizeOf(dc, id);
    if (s.ok) dc.Blit(id, x, y, 0, 0, s.w, s.h);
}

void CSkinPainter::TileBlt(ISkinCanvas& dc, int x, int y, int w, int h, int sourceId, int sx, int sy, int sw,
                           int sh) {
    // An empty source block would never advance.
    if (sw <= 0 || sh <= 0) return;
    // The far edges are exclusive and lie one pixel beyond x + w and y + h. With x = 0, w = 10 and
    // a block 4 wide, copies start at 0, 4 and 8 and the clip cuts the last one at 11.
    const int right = x + w + 1;
    const int bottom = y + h + 1;
    dc.PushClip({x, y, right, bottom});
    for (int cx = x; cx < right; cx += sw)
        for (int cy = y; cy < bottom; cy += sh) dc.Blit(sourceId, cx, cy, sx, sy, sw, sh);
    dc.PopClip();
}

// The middle is tiled before the right cap, which covers its end. With width 100, a left cap of
// 10, a middle of 5 and a right cap of 10, the band runs from x + 10 up to x + 96 and the cap
// starts at x + 90. The left cap's height sets the band's height.
void CSkinPainter::DrawStrip(ISkinCanvas& dc, int x, int y, int width, int idLeft, int idMiddle, int idRight) {
    const Size left = SizeOf(dc, idLeft);
    const Size middle = SizeOf(dc, idMiddle);
    const Size right = SizeOf(dc, idRight);
    DrawBitmap(idLeft, x, y, dc);
    if (middle.ok)
        TileBlt(dc, x + left.w, y, width - middle.w - left.w, left.h, idMiddle, 0, 0, middle.w, middle.h);
    DrawBitmap(idRight, x + width - right.w, y, dc);
}

// TileBlt reaches one pixel past the length it is given, so a `shorten` of 1 ends the edges
// exactly at right and bottom, and 0 lets them run one pixel further. With left 0, right 100 and a
// corner 8 wide, 1 gives a length of 91 and pixels 8 to 99.
void CSkinPainter::DrawPieces(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft, int idTop,
                              int idRight, int idBottom, int idTopLeft, int idBottomLeft, int idTopRight,
                              int idBottomRight, int shorten) {
    const Size tl = SizeOf(dc, idTopLeft);
    const Size bl = SizeOf(dc, idBottomLeft);
    const Size tr = SizeOf(dc, idTopRight);
    const Size br = SizeOf(dc, idBottomRight);
    const Size tEdge = SizeOf(dc, idTop);
    const Size rEdge = SizeOf(dc, idRight);
    const Size bEdge = SizeOf(dc, idBottom);
    // Edges first, so that the corners (the rounded ones carry the colour key) stay whole.
    TileWhole(dc, left + tl.w, top, right - left - tl.w - shorten, tEdge.h, idTop);
    TileWhole(dc, left, top + tl.h, tl.w, bottom - top - tl.h - shorten, idLeft);
    TileWhole(dc, right - rEdge.w, top + tr.h, rEdge.w, bottom - top - tr.h - shorten, idRight);
    TileWhole(dc, left + bl.w, bottom - bEdge.h, right - left - bl.w - shorten, bEdge.h, idBottom);
    DrawBitmap(idTopLeft, left, top, dc);
    DrawBitmap(idBottomLeft, left, bottom - bl.h, dc);
    DrawBitmap(idTopRight, right - tr.w, top, dc);
    DrawBitmap(idBottomRight, right - br.w, bottom - br.h, dc);
}

void CSkinPainter::DrawFrame(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft, int idTop,
                             int idRight, int idBottom, int idTopLeft, int idBottomLeft, int idTopRight,
                             int idBottomRight) {
    DrawPieces(dc, left, top, right, bottom, idLeft, idTop, idRight, idBottom, idTopLeft, idBottomLeft, idTopRight,
               idBottomRight, 1);
}

void CSkinPainter::DrawFilledFrame(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft,
                                   int idTop, int idRight, int idBottom, int idTopLeft, int idBottomLeft,
                                   int idTopRight, int idBottomRight, SkinRgb fillColour) {
    // The fill must come first, or it would cover the pieces.
    dc.FillRect({left, top, right, bottom}, fillColour);
    DrawPieces(dc, left, top, right, bottom, idLeft, idTop, idRight, idBottom, idTopLeft, idBottomLeft, idTopRight,
               idBottomRight, 0);
}

void CSkinPainter::DrawTextAt(ISkinCanvas& dc, int x, int y, int height, SkinRgb colour, const std::string& gbk,
                              bool bold) {
    // Built anew for each call, so a height or weight never carries over to the next text.
    CSkinFont font;
    font.SetHeight(height);
    font.SetBold(bold);
    dc.DrawText(x, y, font, colour, gbk);
}

void CSkinPainter::DrawTextIn(ISkinCanvas& dc, const SkinRect& rect, int height, SkinRgb colour,
                              const std::string& gbk, bool bold) {
    CSkinFont font;
    font.SetHeight(height);
    font.SetBold(bold);
    dc.DrawTextIn(rect, font, colour, gbk, ISkinCanvas::kWordBreak);
}

}  // namespace zq
