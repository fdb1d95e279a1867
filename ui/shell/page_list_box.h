#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

// Owner-drawn list box: a selected row on a light orange band, every row's text centred on one line.
class CPageListBox {
public:
    static constexpr SkinRgb kSelectedFill{254, 219, 195};

    static void DrawItem(ISkinCanvas& dc, const SkinRect& item, const std::string& gbk, bool selected);
};

}  // namespace zq
