#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_tool_tip.h"

namespace zq {

// What the emoticon picker asks of its pop-up window. Window rectangles are in screen coordinates,
// everything else in client coordinates.
class IPicPopupView {
public:
    virtual ~IPicPopupView() = default;
    // The screen's usable area (without task bars) where the picker opens.
    virtual SkinRect WorkArea() const = 0;
    // Creates the pop-up window (no caption, no frame) at `windowRect` and shows it.
    virtual void CreatePopup(const SkinRect& windowRect) = 0;
    virtual void Invalidate() = 0;
    // The tool tips of the presenter changed (cells were removed and added again).
    virtual void ToolsChanged() = 0;
    virtual bool ParentEnabled() const = 0;
    virtual void EnableParent(bool enable) = 0;
    virtual bool IsActive() const = 0;
    virtual void ActivateParent() = 0;
    // Runs until EndModalLoop; returns its result.
    virtual int RunModalLoop() = 0;
    virtual void EndModalLoop(int result) = 0;
    virtual void DestroyPopup() = 0;
    // The quit request seen during the loop: shown to the user, then asked for again.
    virtual void ShowQuitBox(const std::string& text) = 0;
    virtual void RepostQuit() = 0;
};

// The grid of emoticons from which the chat window picks one: as many columns as fit in 370
// pixels, rows up to three quarters of the width, one-row scrolling with bars above and below when
// not all rows fit, and its own modal loop that any click outside ends.
class CPicPopup {
public:
    static constexpr int kChosen = 2028;
    static constexpr int kDismissed = 2029;
    static constexpr int kCellPadding = 12;
    static constexpr int kRowWidth = 370;
    static constexpr int kBarHeight = 20;
    static constexpr int kMargin = 1;
    static constexpr int kPlaceLeft = 150;  // the picker opens this far left of the emoticon button
    static constexpr SkinRgb kGridLine{240, 240, 240};
    static constexpr SkinRgb kHoverFrame{0, 0, 255};
    static constexpr SkinRgb kBackground{255, 255, 255};

    enum Zone { kUpBar, kGrid, kDownBar, kHidden };
    enum Key { kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyEnter, kKeySpace, kKeyEscape, kKeyOther };

    explicit CPicPopup(IPicPopupView& view) : m_view(view) {}

    void SetColours(SkinRgb gridLine, SkinRgb hoverFrame, SkinRgb text);
    // A picture's tool tip as the chat window builds it: the help text, a space, the code (GBK).
    static std::string ToolTipText(const std::string& help, const std::string& code) { return help + " " + code; }
    // The arrows' colour from the system's menu-text colour: black when that is nearly white.
    static SkinRgb ArrowColour(SkinRgb menuText);
    // `count` pictures of `width` x `height` (picture 0's size); texts are GBK, one per picture.
    void Create(int x, int y, int count, int width, int height, const std::vector<std::string>& toolTips);
    int DoModal();

    // Events of the pop-up window (client coordinates).
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnKeyDown(Key key);
    void OnActivate(bool active);
    void OnQuitRequest();

    // Painting: `drawPicture(index, x, y)` draws picture `index` with its top-left corner at (x, y).
    void Paint(ISkinCanvas& dc, const std::function<void(int, int, int)>& drawPicture) const;

    int HoveredIndex() const { return m_hover; }
    int Columns() const { return m_columns; }
    int VisibleRows() const { return m_visibleRows; }
    int FirstVisible() const { return m_first; }
    int LastVisible() const { return m_last; }
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    bool Scrolling() const { return m_scrolling; }
    Zone FocusZone() const { return m_zone; }
    const SkinRect& GridRect() const { return m_grid; }
    const SkinRect& UpBarRect() const { return m_upBar; }
    const SkinRect& DownBarRect() const { return m_downBar; }
    const SkinRect& HiddenRect() const { return m_hidden; }
    SkinRect CellRect(int index) const;  // of a visible index
    SkinRect WindowRect() const { return m_window; }
    const CSkinToolTip& ToolTip() const { return m_toolTip; }
    bool Running() const { return m_running; }
    SkinRgb TextColour() const { return m_text; }

private:
    // The picker's window for the requested position, fitted to the usable area.
    SkinRect FittedWindow(const SkinRect& workArea) const;
    bool CanScrollUp() const { return m_scrolling && m_first >= 1; }
    bool CanScrollDown() const { return m_scrolling && m_last < m_count - 1; }
    void ScrollUp();
    void ScrollDown();
    void KeepHoverVisible();
    void RenewTools();
    void MoveInGrid(Key key);
    void End(int result);

    IPicPopupView& m_view;
    int m_hover = -1;
    SkinRect m_grid, m_upBar, m_downBar, m_hidden;
    int m_cellWidth = 0, m_cellHeight = 0;
    int m_pictureWidth = 0, m_pictureHeight = 0;
    std::vector<std::string> m_toolTips;
    int m_x = 0, m_y = 0;
    CSkinToolTip m_toolTip;
    SkinRgb m_gridLine = kGridLine, m_background = kBackground, m_text = kSkinBlack, m_hoverFrame = kHoverFrame;
    int m_count = 0, m_columns = 1, m_visibleRows = 0, m_first = 0, m_last = -1;
    Zone m_zone = kGrid;
    bool m_scrolling = false;
    SkinRect m_window;
    bool m_running = false;
};

}  // namespace zq
