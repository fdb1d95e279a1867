/*
 * Tracks hover through the mouse capture, passes on the second click of a double click and draws
 * the picture for the current state. A move onto the button takes the capture, so that moves
 * outside it still arrive and can end the hover.
 */
#include "ui/shell/skin_button.h"

namespace zq {

void CSkinButton::OnMouseMove(bool leftDown, bool overThis) {
    if (!m_view) return;
    if (!m_view->HasCapture()) {
        // With the left button held, the capture is taken only if the hover is already on, so
        // dragging in from elsewhere does not light the button.
        if (overThis && (!leftDown || m_hover)) {
            m_hover = true;
            m_view->SetCapture();
            m_view->Invalidate();
        }
        return;
    }
    if (!overThis) {
        m_hover = false;
        m_view->Invalidate();
        // While the left button is held the capture stays; a later outside move with it up
        // releases it.
        if (!leftDown) m_view->ReleaseCapture();
    }
}

void CSkinButton::OnKillFocus() {
    m_hover = false;
    if (m_view) m_view->Invalidate();
}

void CSkinButton::OnCaptureChanged() {
    if (!m_hover || !m_view) return;
    m_view->ReleaseCapture();
    m_view->Invalidate();
}

void CSkinButton::OnLButtonDown() { DoubleClickFlag() = false; }

void CSkinButton::OnLButtonDblClk() { DoubleClickFlag() = true; }

void CSkinButton::OnLButtonUp() {
    // The platform swallows the second click of a double click; give it back.
    if (DoubleClickFlag() && m_view) m_view->SendClickToParent();
}

int CSkinButton::ChoosePicture(const ISkinBitmaps& bitmaps, const SkinButtonState& state) const {
    // An id of 0 or a picture without a size counts as missing, and the choice falls through to
    // the next state.
    auto exists = [&](int id) {
        int w = 0, h = 0;
        return id != 0 && bitmaps.BitmapSize(id, w, h);
    };
    if (state.pushed && exists(PressedPicture())) return PressedPicture();
    if (m_hover && !state.pushed && !state.disabled && exists(HoverPicture())) return HoverPicture();
    if (state.disabled && exists(DisabledPicture())) return DisabledPicture();
    return NormalPicture();
}

void CSkinButton::Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const {
    const int id = ChoosePicture(dc, state);
    int w = 0, h = 0;
    if (id == 0 || !dc.BitmapSize(id, w, h)) return;
    dc.Blit(id, item.left, item.top, 0, 0, item.Width() < w ? item.Width() : w,
            item.Height() < h ? item.Height() : h);
}

}  // namespace zq
