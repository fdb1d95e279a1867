/*
 * Draws the window text in black over the base class's picture, which follows the chosen set. The
 * text position depends on its byte length alone, and attaching sizes the button from set 0.
 */
#include "ui/shell/skin_text_button.h"

#include "ui/shell/skin_font.h"

namespace zq {

namespace {
bool g_textButtonDoubleClick = false;
}

bool& CSkinTextButton::DoubleClickFlag() const { return g_textButtonDoubleClick; }

void CSkinTextButton::OnAttached(const ISkinBitmaps& bitmaps) {
    int w = 0, h = 0;
    if (m_view && bitmaps.BitmapSize(kSet0Normal, w, h)) m_view->Resize(w, h);
}

void CSkinTextButton::SetToolTip(const std::string& gbk) {
    // Remembered even without a view, but only an attached view is given the tip.
    m_toolTipText = gbk;
    if (m_view) m_view->SetToolTip(gbk, kToolTipDelays);
}

void CSkinTextButton::TextOffset(size_t bytes, bool pushed, int& x, int& y) {
    // The row is shared by all lengths; only x varies. Eight bytes give (10, 9), or (11, 10) while
    // pushed, and unlisted lengths start at the left edge.
    y = 9;
    switch (bytes) {
        case 2: x = 28; break;
        case 4: x = 23; break;
        case 8: x = 10; break;
        default: x = 0; break;
    }
    if (pushed) ++x, ++y;
}

void CSkinTextButton::Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const {
    CSkinButton::Draw(dc, item, state);
    const std::string text = m_view ? m_view->WindowText() : std::string();
    int x = 0, y = 0;
    TextOffset(text.size(), state.pushed, x, y);
    dc.DrawText(item.left + x, item.top + y, CSkinFont(), kSkinBlack, text);
}

}  // namespace zq
