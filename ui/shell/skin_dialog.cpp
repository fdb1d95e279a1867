/*
 * Implements the frame, caption buttons and mouse handling of a skinned window on top of its view.
 * OnInitDialog records whether the colour key works, which OnEraseBkgnd uses to choose between two
 * sets of frame pictures. In a resizable window a press on a border stores the zone and takes the
 * capture, moves compute a new window rectangle from that zone, and the release ends the resize.
 */
#include "ui/shell/skin_dialog.h"

#include <cstdlib>

#include "ui/shell/skin_painter.h"

namespace zq {

bool CSkinDialog::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_layered = m_view.EnableColourKey(kSkinMagenta);
    const SkinRect client = m_view.ClientRect();
    int x = 0, y = 0;
    m_view.CreateButton(kCloseId, m_closeButton);
    m_closeButton.SetBitmaps(bitmaps, 149, 150, 151, 149);
    CloseButtonPos(client.right, x, y);
    m_view.MoveButton(kCloseId, x, y);
    if (m_hasMinButton) {
        m_view.CreateButton(kMinimiseId, m_minButton);
        m_minButton.SetBitmaps(bitmaps, 159, 160, 161, 159);
        MinimiseButtonPos(client.right, x, y);
        m_view.MoveButton(kMinimiseId, x, y);
        m_view.AddMinimiseStyle();
    }
    return true;
}

// The buttons keep a fixed distance from the right edge: at a client width of 400 the close button
// goes to x 375 and the minimise button to x 353.
void CSkinDialog::OnSize() {
    const SkinRect client = m_view.ClientRect();
    int x = 0, y = 0;
    CloseButtonPos(client.right, x, y);
    m_view.MoveButton(kCloseId, x, y);
    if (m_hasMinButton) {
        MinimiseButtonPos(client.right, x, y);
        m_view.MoveButton(kMinimiseId, x, y);
    }
}

bool CSkinDialog::OnEraseBkgnd(ISkinCanvas& dc) {
    const SkinRect c = m_view.ClientRect();
    if (m_layered)
        CSkinPainter::DrawFilledFrame(dc, c.left, c.top, c.right, c.bottom, 142, 140, 145, 148, 144, 143, 147, 146,
                                      kFillColour);
    else
        CSkinPainter::DrawFilledFrame(dc, c.left, c.top, c.right, c.bottom, 142, 140, 145, 148, 238, 241, 240, 239,
                                      kFillColour);
    if (m_titleIsPicture)
        CSkinPainter::DrawBitmap(162, 29, 6, dc);
    else
        CSkinPainter::DrawTextAt(dc, 35, 8, 13, kSkinWhite, m_view.WindowText(), true);
    return true;
}

void CSkinDialog::OnCommand(int id) {
    if (id == kCloseId) m_view.SendSysCommand(ISkinDialogView::kSysClose);
    if (id == kMinimiseId) m_view.SendSysCommand(ISkinDialogView::kSysMinimise);
}

CSkinDialog::Zone CSkinDialog::ZoneAt(const SkinRect& w, int x, int y) {
    const int fromTop = y - w.top;
    // Rows 6 to 27 belong to the caption band over the whole width, so they give no resize zone
    // even at the left and right borders.
    if (fromTop >= kBandTop && fromTop < kBandBottom) return kNone;
    const int dl = std::abs(x - w.left), dr = std::abs(x - w.right);
    const int dt = std::abs(y - w.top), db = std::abs(y - w.bottom);
    const int c = kCornerTolerance, e = kEdgeTolerance;
    // Corners are tested before edges, because a point near a corner is also near an edge. In a
    // window from (0, 0) to (200, 100), the point (5, 2) gives kTopLeft and (50, 2) gives kTop.
    if (dl < c && dt < c) return kTopLeft;
    if (dr < c && db < c) return kBottomRight;
    if (dl < c && db < c) return kBottomLeft;
    if (dr < c && dt < c) return kTopRight;
    if (dl < e) return kLeft;
    if (dr < e) return kRight;
    if (dt < e) return kTop;
    if (db < e) return kBottom;
    return kNone;
}

SkinCursor CSkinDialog::CursorFor(Zone zone) {
    switch (zone) {
        case kTopLeft:
        case kBottomRight: return SkinCursor::kSizeNWSE;
        case kBottomLeft:
        case kTopRight: return SkinCursor::kSizeNESW;
        case kLeft:
        case kRight: return SkinCursor::kSizeWE;
        case kTop:
        case kBottom: return SkinCursor::kSizeNS;
        default: return SkinCursor::kArrow;
    }
}

// Moves only the sides that belong to the zone; the others keep their values from the given
// window. Dragging kLeft to x 100 puts the left side at 97, which keeps the pointer within the
// edge tolerance of ZoneAt.
SkinRect CSkinDialog::ResizedRect(const SkinRect& window, Zone zone, int x, int y) {
    SkinRect r = window;
    switch (zone) {
        case kLeft: r.left = x - 3; break;
        case kRight: r.right = x + 3; break;
        case kTop: r.top = y - 3; break;
        case kBottom: r.bottom = y + 3; break;
        case kTopLeft: r.left = x - 3, r.top = y - 3; break;
        case kBottomRight: r.right = x + 5, r.bottom = y + 5; break;
        case kBottomLeft: r.left = x - 3, r.bottom = y + 3; break;
        case kTopRight: r.right = x, r.top = y - 3; break;
        default: break;
    }
    return r;
}

bool CSkinDialog::AcceptsSize(const SkinRect& current, const SkinRect& proposed) const {
    // A side already below its minimum may still grow: with a minimum of 300 and a current width
    // of 250, a width of 260 is accepted and 240 refused. A minimum of 0 turns the check off.
    if (m_minWidth != 0 && proposed.Width() < current.Width() && proposed.Width() < m_minWidth) return false;
    if (m_minHeight != 0 && proposed.Height() < current.Height() && proposed.Height() < m_minHeight) return false;
    return true;
}

void CSkinDialog::OnSetCursor(int screenX, int screenY) {
    if (m_fixedSize) {
        m_view.SetCursorShape(SkinCursor::kArrow);
        return;
    }
    m_zone = ZoneAt(m_view.WindowRect(), screenX, screenY);
    m_cursor = CursorFor(m_zone);
    m_view.SetCursorShape(m_cursor);
}

void CSkinDialog::OnLButtonDown(int clientY, int screenX, int screenY) {
    if (!m_fixedSize) {
        const Zone zone = ZoneAt(m_view.WindowRect(), screenX, screenY);
        if (zone != kNone) {
            // Stored at the press, because OnMouseMove resizes by this zone.
            m_zone = zone;
            m_resizing = true;
            m_view.SetCapture();
            return;
        }
    }
    if (InMoveBand(clientY)) m_view.StartSystemMove();
}

void CSkinDialog::OnMouseMove(int screenX, int screenY, bool leftDown) {
    if (!m_resizing || !leftDown) return;
    const SkinRect current = m_view.WindowRect();
    const SkinRect proposed = ResizedRect(current, m_zone, screenX, screenY);
    // A refused rectangle is dropped whole, so in a corner drag one side shrinking below its
    // minimum also holds back the other.
    if (!AcceptsSize(current, proposed)) return;
    m_view.MoveWindow(proposed);
}

void CSkinDialog::OnLButtonUp() {
    // Only a resize took the capture here, so another release must not give it up.
    if (!m_resizing) return;
    m_view.ReleaseCapture();
    m_resizing = false;
}

}  // namespace zq
