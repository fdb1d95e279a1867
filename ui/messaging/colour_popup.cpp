/*
 * Runs the colour grid from layout to the final notice. Create measures the cells, places the
 * window and takes the mouse capture. Mouse and arrow keys then go through ChangeHover, which
 * makes the hovered colour the current one and tells the parent. Every way out ends in End, which
 * reports the current colour when chosen and the initial one when cancelled, and after that the
 * event handlers do nothing more.
 */
#include "ui/messaging/colour_popup.h"

#include <algorithm>

#include "platform/gbk_text.h"
#include "ui/messaging/picker_drawing.h"

namespace zq {

namespace {

// clang-format off
// Row by row, 8 to a row, as the grid shows them.
constexpr SkinRgb kTable[CColourPopup::kColourCount] = {
    {0, 0, 0},       {165, 42, 0},    {0, 64, 64},     {0, 85, 0},      {0, 0, 94},      {0, 0, 139},     {75, 0, 130},    {40, 40, 40},
    {139, 0, 0},     {255, 104, 32},  {139, 139, 0},   {0, 147, 0},     {56, 142, 142},  {0, 0, 255},     {123, 123, 192}, {102, 102, 102},
    {255, 0, 0},     {255, 173, 91},  {50, 205, 50},   {60, 179, 113},  {127, 255, 212}, {125, 158, 192}, {128, 0, 128},   {127, 127, 127},
    {255, 192, 203}, {255, 215, 0},   {255, 255, 0},   {0, 255, 0},     {64, 224, 208},  {192, 255, 255}, {72, 0, 72},     {192, 192, 192},
    {255, 228, 225}, {210, 180, 140}, {255, 255, 224}, {152, 251, 152}, {175, 238, 238}, {104, 131, 139}, {230, 230, 250}, {255, 255, 255},
};
// clang-format on

}  // namespace

SkinRgb CColourPopup::TableColour(int index) { return index >= 0 && index < kColourCount ? kTable[index] : kSkinBlack; }

const std::string& CColourPopup::TableName(int index) {
    // Function statics, because the caller gets a reference that must stay valid after the call.
    static const std::string black = Utf8ToGbk("黑色");
    static const std::string none;
    return index == 0 ? black : none;
}

int CColourPopup::IndexOfColour(uint32_t colour) {
    for (int i = 0; i < kColourCount; ++i)
        if (ColourValue(kTable[i]) == colour) return i;
    return -1;
}

SkinRect CColourPopup::CellRect(int index) const {
    const int left = m_margin + (index % kColumns) * m_boxSize;
    const int top = m_margin + (index / kColumns) * m_boxSize;
    return {left, top, left + m_boxSize, top + m_boxSize};
}

void CColourPopup::Create(int x, int y, uint32_t initialColour) {
    m_initial = m_current = initialColour;
    m_margin = std::max(0, m_view.EdgeWidth());
    // The 7 leaves room for the swatch, which Paint insets by margin + 1 on each side, so it is at
    // least 5 pixels wide. With margin 2 the minimum is 11 and the box stays 18; with margin 6 it
    // grows to 19.
    m_boxSize = std::max(kBoxSize, 2 * m_margin + 7);
    m_view.MoveWindow({x, y, x + kWindowSize, y + kWindowSize});

    const int width = kColumns * m_boxSize + 2 * m_margin;
    const int height = kRows * m_boxSize + 2 * m_margin;
    SkinRect r{x, y, x + width, y + height};
    const SkinRect screen = m_view.ScreenRect();
    // The screen's own edges: (0, 0) to its size on the primary screen.
    if (r.right > screen.right) r = r.Offset(screen.right - r.right, 0);
    // Checked after the right edge, so the left edge wins when the popup is wider than the screen.
    if (r.left < screen.left) r = r.Offset(screen.left - r.left, 0);
    // With margin 2 and boxes of 18 the popup is 148 x 94. Opened at y = 700 on a screen 768 high
    // it would end at 794, so it moves up by 94 + 25 to y = 581.
    if (r.bottom > screen.bottom) r = r.Offset(0, -(height + kAboveGap));
    m_window = r;
    m_view.MoveWindow(r);

    for (int i = 0; i < kColourCount; ++i) m_toolTip.AddRectTool(TableName(i), CellRect(i), i + 1);
    m_view.ToolsChanged();

    // A colour outside the table gives -1, and then no cell is framed as the chosen one.
    m_chosen = IndexOfColour(initialColour);
    m_hover = -1;
    // With the capture, a release outside the popup arrives here too and can cancel it.
    m_view.SetCapture();
}

void CColourPopup::ChangeHover(int index) {
    if (m_hover >= 0) {
        const int old = m_hover;
        // Cleared before the cell is invalidated, so a repaint at that moment already draws it
        // without the hover frame.
        m_hover = -1;
        m_view.InvalidateRect(CellRect(old));
    }
    m_hover = index;
    m_view.InvalidateRect(CellRect(index));
    // End(true) reports this value, so choosing before any hover gives back the initial colour.
    m_current = ColourValue(TableColour(index));
    if (m_parent) m_parent->OnColourNotice(kHoverNotice, m_current, 0);
}

void CColourPopup::OnMouseMove(int x, int y) {
    if (m_ended) return;
    // Divisions truncate toward zero, so the left and top margins belong to the first column and row.
    const int row = (y - m_margin) / m_boxSize;
    const int column = (x - m_margin) / m_boxSize;
    // Outside the grid the last hover stays, so a release on the right or bottom margin still
    // picks that cell.
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
    // With margin 2 and boxes of 18, the point (20, 40) is in column 1 and row 2, index 17.
    const int index = row * kColumns + column;
    if (index >= kColourCount || index == m_hover) return;
    ChangeHover(index);
}

void CColourPopup::OnLButtonUp(int screenX, int screenY) {
    if (m_ended) return;
    End(m_window.Contains(screenX, screenY));
}

bool CColourPopup::OnKeyDown(Key key) {
    if (m_ended) return true;
    const int last = kColourCount - 1;
    const int h = m_hover;
    switch (key) {
        case kKeyDown:
            // Running off the grid goes to its first or last cell, not round the same column: Down
            // from 35 would be 43 and gives 0, Up from 3 would be -5 and gives 39.
            ChangeHover(h < 0 || h + kColumns > last ? 0 : h + kColumns);
            return true;
        case kKeyUp:
            ChangeHover(h < 0 || h - kColumns < 0 ? last : h - kColumns);
            return true;
        case kKeyRight:
            ChangeHover(h < 0 || h == last ? 0 : h + 1);
            return true;
        case kKeyLeft:
            ChangeHover(h <= 0 ? last : h - 1);
            return true;
        case kKeyEnter:
        case kKeySpace:
            End(true);
            return true;
        case kKeyEscape:
            m_current = m_initial;
            End(false);
            return true;
        default:
            return false;
    }
}

void CColourPopup::OnActivateApp(bool active) {
    if (!active && !m_ended) End(false);
}

// Losing the focus does not end the popup; OnPreTranslate takes the capture back with the next
// message.
void CColourPopup::OnKillFocus() { m_view.ReleaseCapture(); }

void CColourPopup::OnPreTranslate() {
    if (!m_ended && !m_view.HasCapture()) m_view.SetCapture();
}

void CColourPopup::End(bool chosen) {
    // Set first, so that events raised by the calls below find the popup ended and cannot send a
    // second notice.
    m_ended = true;
    m_view.ReleaseCapture();
    if (!chosen) m_current = m_initial;
    if (m_parent) m_parent->OnColourNotice(chosen ? kChosenNotice : kCancelNotice, m_current, m_noticeId);
    m_view.DestroyPopup();
}

void CColourPopup::Paint(ISkinCanvas& dc, const SystemColours& colours) const {
    const SkinRect client{0, 0, m_window.Width(), m_window.Height()};
    dc.FillRect(client, colours.buttonFace);
    const int inset = m_margin + 1;
    for (int i = 0; i < kColourCount; ++i) {
        const SkinRect cell = CellRect(i);
        dc.FillRect(cell, kSkinWhite);
        if (i == m_hover || i == m_chosen) PickerDrawing::Frame(dc, cell, kFrameColour);
        const SkinRect swatch{cell.left + inset, cell.top + inset, cell.right - inset, cell.bottom - inset};
        dc.FillRect(swatch, TableColour(i));
        PickerDrawing::Frame(dc, swatch, colours.buttonShadow);
    }
    // Drawn last because with a margin of 0 the cells reach the client's edge and would paint over
    // it.
    PickerDrawing::Frame(dc, client, kFrameColour);
}

}  // namespace zq
