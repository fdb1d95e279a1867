#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

// Draws the skin's pictures and texts. Stateless: every operation finds its pictures through the
// canvas, and a picture that cannot be loaded draws nothing for its piece.
class CSkinPainter {
public:
    // Picture `id` at (x, y) in its own size.
    static void DrawBitmap(int id, int x, int y, ISkinCanvas& dc);
    // Repeats the block (sx, sy, sw, sh) of picture `sourceId` over (x, y)-(x + w + 1, y + h + 1),
    // column by column from x and row by row from y.
    static void TileBlt(ISkinCanvas& dc, int x, int y, int w, int h, int sourceId, int sx, int sy, int sw, int sh);
    // Left cap, tiled middle, right cap.
    static void DrawStrip(ISkinCanvas& dc, int x, int y, int width, int idLeft, int idMiddle, int idRight);
    // Eight-piece frame, inside left alone.
    static void DrawFrame(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft, int idTop,
                          int idRight, int idBottom, int idTopLeft, int idBottomLeft, int idTopRight,
                          int idBottomRight);
    // Fills the rectangle, then the eight pieces with edges one pixel longer than DrawFrame's.
    static void DrawFilledFrame(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft, int idTop,
                                int idRight, int idBottom, int idTopLeft, int idBottomLeft, int idTopRight,
                                int idBottomRight, SkinRgb fillColour);
    static void DrawTextAt(ISkinCanvas& dc, int x, int y, int height, SkinRgb colour, const std::string& gbk,
                           bool bold);
    // Wrapped at word boundaries inside `rect`.
    static void DrawTextIn(ISkinCanvas& dc, const SkinRect& rect, int height, SkinRgb colour,
                           const std::string& gbk, bool bold);

private:
    static void DrawPieces(ISkinCanvas& dc, int left, int top, int right, int bottom, int idLeft, int idTop,
                           int idRight, int idBottom, int idTopLeft, int idBottomLeft, int idTopRight,
                           int idBottomRight, int shorten);
};

}  // namespace zq
