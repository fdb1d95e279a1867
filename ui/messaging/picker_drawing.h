#pragma once
#include <cstdlib>

#include "ui/shell/skin_canvas.h"

namespace zq {

// The pickers' line work on the skin canvas, which fills rectangles only.
struct PickerDrawing {
    // A one-pixel frame on the edge of `rect`.
    static void Frame(ISkinCanvas& dc, const SkinRect& rect, SkinRgb colour) {
        if (rect.Width() <= 0 || rect.Height() <= 0) return;
        dc.FillRect({rect.left, rect.top, rect.right, rect.top + 1}, colour);
        dc.FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
        dc.FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, colour);
        dc.FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, colour);
    }
    // A filled triangle with its apex at (apexX, apexY) and a horizontal base at baseY from
    // apexX - halfBase to apexX + halfBase, one row of pixels at a time.
    static void Triangle(ISkinCanvas& dc, int apexX, int apexY, int baseY, int halfBase, SkinRgb colour) {
        const int height = std::abs(baseY - apexY);
        const int step = baseY >= apexY ? 1 : -1;
        for (int row = 0; row <= height; ++row) {
            const int half = height == 0 ? halfBase : row * halfBase / height;
            const int y = apexY + row * step;
            dc.FillRect({apexX - half, y, apexX + half + 1, y + 1}, colour);
        }
    }
};

}  // namespace zq
