/*
 * Lays out a scrollable grid of pictures, runs it as a modal pop-up and turns mouse and keyboard
 * input into a choice. Create must come first, since it sets the geometry that everything else
 * relies on; DoModal then blocks in the view's loop while the event methods change the hovered
 * index, the focus zone and the visible range m_first to m_last. End stops the loop with a result
 * code that tells only whether a picture was chosen; which one stays in m_hover for the caller to
 * read afterwards.
 */
#include "ui/messaging/pic_popup.h"

#include <algorithm>

#include "ui/messaging/picker_drawing.h"

namespace zq {

void CPicPopup::SetColours(SkinRgb gridLine, SkinRgb hoverFrame, SkinRgb text) {
    m_gridLine = gridLine;
    m_hoverFrame = hoverFrame;
    m_text = text;
    m_background = kBackground;
}

SkinRgb CPicPopup::ArrowColour(SkinRgb menuText) {
    // The bars are filled with a white background, on which a nearly white arrow would vanish. All
    // three channels must exceed 240, so exactly 240 in one of them keeps the colour.
    if (menuText.r > 240 && menuText.g > 240 && menuText.b > 240) return kSkinBlack;
    return menuText;
}

void CPicPopup::Create(int x, int y, int count, int width, int height, const std::vector<std::string>& toolTips) {
    m_x = x, m_y = y;
    m_count = std::max(0, count);
    m_pictureWidth = std::max(0, width);
    m_pictureHeight = std::max(0, height);
    // The padding also keeps both cell sizes above zero for the divisions below and in
    // OnMouseMove. Pictures 24 wide give 36-pixel cells and 370 / 36 = 10 columns.
    m_cellWidth = m_pictureWidth + kCellPadding;
    m_cellHeight = m_pictureHeight + kCellPadding;
    m_columns = std::max(1, kRowWidth / m_cellWidth);
    const int rowsNeeded = (m_count - 1) / m_columns + 1;
    // With 100 pictures of 24 x 24, ten rows are needed, but three quarters of the 360-pixel row
    // is 270, which holds 270 / 36 = 7 rows. Seventy cells are fewer than 100, so the grid
    // scrolls.
    m_visibleRows = std::min((3 * m_columns * m_cellWidth / 4) / m_cellHeight, rowsNeeded);
    // Pictures taller than three quarters of a row would leave no row at all: show one and scroll.
    m_visibleRows = std::max(1, m_visibleRows);
    m_scrolling = m_visibleRows * m_columns < m_count;
    const int barHeight = m_scrolling ? kBarHeight : 0;
    const int gridWidth = m_columns * m_cellWidth;
    const int gridHeight = m_visibleRows * m_cellHeight;
    // The rectangles are stacked, each starting at the bottom of the one before. Without scrolling
    // the bars have no height and the grid starts at the margin; m_hidden has no height in either
    // case.
    m_upBar = {kMargin, kMargin, kMargin + gridWidth, kMargin + barHeight};
    m_grid = {kMargin, m_upBar.bottom, kMargin + gridWidth, m_upBar.bottom + gridHeight};
    m_downBar = {kMargin, m_grid.bottom, kMargin + gridWidth, m_grid.bottom + barHeight};
    m_hidden = {kMargin, m_downBar.bottom, kMargin + gridWidth, m_downBar.bottom};
    m_first = 0;
    // The last index is inclusive, so an empty picker gets -1 and the loops from m_first to m_last
    // do nothing.
    m_last = std::min(m_visibleRows * m_columns - 1, m_count - 1);
    m_toolTips = toolTips;
    m_zone = kGrid;
    m_hover = -1;
}

SkinRect CPicPopup::CellRect(int index) const {
    // The slot counts from the first visible picture. With 10 columns of 36-pixel cells and
    // m_first 10, index 23 is slot 13: row 1, column 3. An index outside the visible range gives a
    // rectangle outside the grid.
    const int slot = index - m_first;
    const int left = m_grid.left + (slot % m_columns) * m_cellWidth;
    const int top = m_grid.top + (slot / m_columns) * m_cellHeight;
    return {left, top, left + m_cellWidth, top + m_cellHeight};
}

SkinRect CPicPopup::FittedWindow(const SkinRect& workArea) const {
    const int width = m_grid.Width() + 2 * kMargin;
    const int height = m_upBar.Height() + m_grid.Height() + m_downBar.Height() + 2 * kMargin;
    SkinRect r{m_x, m_y, m_x + width, m_y + height};
    if (r.right > workArea.right) r = r.Offset(workArea.right - r.right, 0);
    if (r.bottom > workArea.bottom) r = r.Offset(0, -height);  // it then ends at the button's top
    // The left edge is corrected last, so it wins when the window is wider than the work area.
    if (r.left < workArea.left) r = r.Offset(workArea.left - r.left, 0);
    return r;
}

int CPicPopup::DoModal() {
    m_window = FittedWindow(m_view.WorkArea());
    m_view.CreatePopup(m_window);
    RenewTools();
    // The parent is enabled again only if it was enabled before, so a parent that something else
    // had disabled stays that way. This happens before the pop-up is destroyed, because a disabled
    // parent could not take the activation back.
    const bool parentWasEnabled = m_view.ParentEnabled();
    if (parentWasEnabled) m_view.EnableParent(false);
    // Set only around the loop: a deactivation that arrives while the window is being created or
    // destroyed finds End doing nothing.
    m_running = true;
    const int result = m_view.RunModalLoop();
    m_running = false;
    if (parentWasEnabled) m_view.EnableParent(true);
    if (m_view.IsActive()) m_view.ActivateParent();
    m_view.DestroyPopup();
    return result;
}

void CPicPopup::End(int result) {
    if (!m_running) return;
    m_running = false;  // a second reason to end (the deactivation that follows a click) is not one more result
    m_view.EndModalLoop(result);
}

void CPicPopup::RenewTools() {
    // The ids are collected first, so that deleting tools does not disturb the walk over them.
    // Each new tool has its picture's index as id, and a picture without a text in m_toolTips gets
    // no tool.
    std::vector<int> ids;
    for (const auto& tool : m_toolTip.Tools()) ids.push_back(tool.id);
    for (int id : ids) m_toolTip.DelTool(id);
    for (int i = m_first; i <= m_last; ++i)
        if (i >= 0 && i < int(m_toolTips.size())) m_toolTip.AddRectTool(m_toolTips[i], CellRect(i), i);
    m_view.ToolsChanged();
}

void CPicPopup::KeepHoverVisible() {
    if (m_hover < 0) return;  // nothing hovered stays so
    // Scrolling down from rows starting at 0 to rows starting at 10 moves a hover on 3 to 10, the
    // start of the new first row.
    if (m_hover < m_first) m_hover = m_first;
    if (m_hover > m_last) m_hover = m_last;
}

void CPicPopup::ScrollUp() {
    m_first -= m_columns;
    // From the first index, not by one row back from the last: a last row cut short at the end must
    // fill up again.
    m_last = std::min(m_first + m_visibleRows * m_columns - 1, m_count - 1);
    if (m_first <= 0) m_zone = kGrid;
    KeepHoverVisible();
    RenewTools();
    m_view.Invalidate();
}

void CPicPopup::ScrollDown() {
    m_first += m_columns;
    // With 95 pictures, 10 columns and 7 rows, the range 20 to 89 becomes 30 to 94, the last row
    // holding five pictures. Reaching the end returns the focus to the grid, as the bar has
    // nothing left to scroll.
    m_last = std::min(m_last + m_columns, m_count - 1);
    if (m_last >= m_count - 1) m_zone = kGrid;
    KeepHoverVisible();
    RenewTools();
    m_view.Invalidate();
}

void CPicPopup::OnMouseMove(int x, int y) {
    if (m_grid.Contains(x, y)) {
        m_zone = kGrid;
        const int row = (y - m_upBar.Height() - kMargin) / m_cellHeight;
        const int column = (x - kMargin) / m_cellWidth;
        int index = m_columns * row + m_first + column;
        // The empty cells after the last picture clear the hover, so a click there dismisses the
        // picker.
        if (index > m_count - 1) index = -1;
        if (index != m_hover && index <= m_last) {
            m_hover = index;
            m_view.Invalidate();
        }
        return;
    }
    if (m_upBar.Contains(x, y)) {
        // A bar takes the focus only while it can scroll. The hovered picture is kept when the
        // mouse is over a bar.
        if (CanScrollUp()) m_zone = kUpBar;
        m_view.Invalidate();
    } else if (m_downBar.Contains(x, y)) {
        if (CanScrollDown()) m_zone = kDownBar;
        m_view.Invalidate();
    }
}

void CPicPopup::OnLButtonUp(int x, int y) {
    if (m_grid.Contains(x, y)) {
        // The choice is the hovered picture, set by an earlier mouse move or key, not one worked
        // out from the click position.
        End(m_hover >= 0 && m_hover < m_count ? kChosen : kDismissed);
    } else if (m_upBar.Contains(x, y)) {
        if (CanScrollUp()) ScrollUp();
    } else if (m_downBar.Contains(x, y)) {
        if (CanScrollDown()) ScrollDown();
    } else {
        End(kDismissed);
    }
}

void CPicPopup::MoveInGrid(Key key) {
    if (m_count == 0) return;
    // The first arrow key without a hovered picture only selects the first visible one; it does
    // not move on from there.
    if (m_hover < 0 || m_hover >= m_count) {
        m_hover = m_first;
        return;
    }
    const int lastRow = (m_count - 1) / m_columns;
    int target = m_hover;
    switch (key) {
        case kKeyLeft:
            target = std::max(0, m_hover - 1);
            break;
        case kKeyRight:
            target = std::min(m_count - 1, m_hover + 1);
            break;
        case kKeyUp:
            if (m_hover - m_first < m_columns && CanScrollUp()) {
                m_zone = kUpBar;  // the first visible row hands the focus to the bar that scrolls
                return;
            }
            target = m_hover - m_columns >= 0 ? m_hover - m_columns : m_hover;  // the first row stays
            break;
        case kKeyDown:
            if (m_hover / m_columns == lastRow) {
                m_zone = kHidden;
                return;
            }
            // A shorter last row is entered at its end: with 95 pictures in 10 columns, down from
            // 88 gives 94 rather than 98.
            target = std::min(m_count - 1, m_hover + m_columns);
            break;
        default:
            return;
    }
    // The hover must move before the scroll, because KeepHoverVisible would otherwise pull the old
    // index into the new range. One scroll is enough, as a key moves the hover by at most one row.
    m_hover = target;
    if (m_hover < m_first && CanScrollUp()) ScrollUp();
    if (m_hover > m_last && CanScrollDown()) ScrollDown();
}

void CPicPopup::OnKeyDown(Key key) {
    if (key == kKeyEscape) {
        End(kDismissed);
        return;
    }
    const bool press = key == kKeyEnter || key == kKeySpace;
    // When scrolling, down leads from the grid's last row to the hidden zone, then the upper bar,
    // then the grid again. Up from the hidden zone reaches the lower bar first. Without scrolling
    // both keys lead from the hidden zone straight to the grid.
    switch (m_zone) {
        case kGrid:
            if (press)
                End(m_hover >= 0 && m_hover < m_count ? kChosen : kDismissed);
            else
                MoveInGrid(key);
            break;
        case kUpBar:
            if (press && CanScrollUp())
                ScrollUp();
            else if (key == kKeyDown)
                m_zone = kGrid;
            else if (key == kKeyUp)
                m_zone = kHidden;
            break;
        case kDownBar:
            if (press && CanScrollDown())
                ScrollDown();
            else if (key == kKeyUp)
                m_zone = kGrid;
            else if (key == kKeyDown)
                m_zone = kHidden;
            break;
        case kHidden:
            if (key == kKeyUp)
                m_zone = m_scrolling ? kDownBar : kGrid;
            else if (key == kKeyDown)
                m_zone = m_scrolling ? kUpBar : kGrid;
            break;
    }
    m_view.Invalidate();
}

void CPicPopup::OnActivate(bool active) {
    if (!active) End(kDismissed);
}

void CPicPopup::OnQuitRequest() {
    if (!m_running) return;
    m_view.ShowQuitBox("CPicPopup Quit");
    // The loop has taken the quit request, so it is posted again for the loop outside. If the box
    // has already deactivated the picker and ended it, the End below does nothing.
    m_view.RepostQuit();
    End(kDismissed);
}

void CPicPopup::Paint(ISkinCanvas& dc, const std::function<void(int, int, int)>& drawPicture) const {
    dc.FillRect({0, 0, m_window.Width(), m_window.Height()}, m_background);
    dc.PushClip(m_grid);
    for (int i = m_first; i <= m_last && i < m_count; ++i) {
        const SkinRect cell = CellRect(i);
        PickerDrawing::Frame(dc, cell, m_gridLine);
        if (drawPicture)
            drawPicture(i, cell.left + (m_cellWidth - m_pictureWidth) / 2,
                        cell.top + (m_cellHeight - m_pictureHeight) / 2);
    }
    dc.PopClip();
    if (m_hover >= m_first && m_hover <= m_last && m_hover < m_count) {
        const SkinRect cell = CellRect(m_hover);
        // Drawn one pixel inside the cell, after all pictures, so the grid line stays visible
        // around it.
        PickerDrawing::Frame(dc, {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}, m_hoverFrame);
    }
    if (!m_scrolling) return;
    for (const bool up : {true, false}) {
        // The apex lies above the base for the upper bar and below it for the lower one. A bar
        // starting at y 273 has its apex at 286 and its base at 280, so the arrow points down.
        const SkinRect& bar = up ? m_upBar : m_downBar;
        dc.FillRect(bar, m_background);
        const bool focused = m_zone == (up ? kUpBar : kDownBar);
        if (focused && (up ? CanScrollUp() : CanScrollDown()))
            PickerDrawing::Frame(dc, {bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1}, m_gridLine);
        const int mid = (bar.left + bar.right) / 2;
        if (up)
            PickerDrawing::Triangle(dc, mid - 2, bar.top + 6, bar.top + 12, 4, m_text);
        else
            PickerDrawing::Triangle(dc, mid, bar.top + 13, bar.top + 7, 4, m_text);
    }
}

}  // namespace zq
