/*
 * Lays the window text over the base class's drawing, at an offset chosen by the text's byte
 * length, and takes the button's size from its picture.
 */
#include "ui/shell/skin_small_button.h"

#include "ui/shell/skin_font.h"

namespace zq {

namespace {
bool g_smallButtonDoubleClick = false;
}

bool& CSkinSmallButton::DoubleClickFlag() const { return g_smallButtonDoubleClick; }

void CSkinSmallButton::OnAttached(const ISkinBitmaps& bitmaps) {
    int w = 0, h = 0;
    if (m_view && bitmaps.BitmapSize(kPicture, w, h)) m_view->Resize(w, h);
}

// GBK stores a Chinese character in two bytes, so the cases are one to four characters. Four bytes
// give (14, 5), or (15, 6) while pushed; other lengths start at the corner.
void CSkinSmallButton::TextOffset(size_t bytes, bool pushed, int& x, int& y) {
    switch (bytes) {
        case 2: x = 28, y = 9; break;
        case 4: x = 14, y = 5; break;
        case 6: x = 9, y = 5; break;
        case 8: x = 10, y = 9; break;
        default: x = 0, y = 0; break;
    }
    if (pushed) ++x, ++y;
}

void CSkinSmallButton::Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const {
    // The base draws first, so that the text ends up on top.
    CSkinButton::Draw(dc, item, state);
    const std::string text = m_view ? m_view->WindowText() : std::string();
    int x = 0, y = 0;
    TextOffset(text.size(), state.pushed, x, y);
    dc.DrawText(item.left + x, item.top + y, CSkinFont(), TextColour(state.pushed), text);
}

}  // namespace zq
