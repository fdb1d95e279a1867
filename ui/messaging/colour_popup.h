#pragma once
#include <cstdint>
#include <string>

#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_tool_tip.h"

namespace zq {

// A colour value: red in the low byte, then green, then blue, high byte 0.
inline constexpr uint32_t ColourValue(SkinRgb c) {
    return uint32_t(c.r & 0xFF) | uint32_t(c.g & 0xFF) << 8 | uint32_t(c.b & 0xFF) << 16;
}
inline constexpr SkinRgb RgbOfColour(uint32_t v) { return {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF)}; }

// The window that receives the popup's notices (sent, so the popup may be gone right after).
class IColourNoticeSink {
public:
    virtual ~IColourNoticeSink() = default;
    // `message` is one of CColourPopup's notices; the colour is a colour value.
    virtual void OnColourNotice(int message, uint32_t colour, int noticeId) = 0;
};

// What the colour popup asks of its window. The window rectangle is in screen coordinates, cells in
// client coordinates.
class IColourPopupView {
public:
    virtual ~IColourPopupView() = default;
    // The full screen (not the work area).
    virtual SkinRect ScreenRect() const = 0;
    // The system's width of a three-dimensional edge.
    virtual int EdgeWidth() const = 0;
    // Creates the visible pop-up window, or moves the existing one.
    virtual void MoveWindow(const SkinRect& windowRect) = 0;
    virtual void InvalidateRect(const SkinRect& rect) = 0;
    virtual void ToolsChanged() = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // The popup goes; its window may delete the presenter with it, so nothing follows this call.
    virtual void DestroyPopup() = 0;
};

// The 40-colour grid (8 x 5) that the colour box opens: the mouse hovers, a release inside the
// popup picks, a release outside, Escape or another application cancels, and the parent hears
// about it through the notices below.
class CColourPopup {
public:
    static constexpr int kColourCount = 40;
    static constexpr int kColumns = 8;
    static constexpr int kRows = (kColourCount + kColumns - 1) / kColumns;
    static constexpr int kBoxSize = 18;
    static constexpr int kAboveGap = 25;     // moved above the colour box by its height and this much
    static constexpr int kWindowSize = 100;  // before the layout
    static constexpr int kHoverNotice = 2025;
    static constexpr int kChosenNotice = 2028;
    static constexpr int kCancelNotice = 2029;
    static constexpr SkinRgb kFrameColour{0, 255, 255};

    enum Key { kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyEnter, kKeySpace, kKeyEscape, kKeyOther };

    // The system colours the popup paints with.
    struct SystemColours {
        SkinRgb buttonFace{240, 240, 240};
        SkinRgb buttonShadow{160, 160, 160};
    };

    CColourPopup(IColourPopupView& view, IColourNoticeSink* parent) : m_view(view), m_parent(parent) {}

    static SkinRgb TableColour(int index);
    static const std::string& TableName(int index);  // GBK; only black has one
    static int IndexOfColour(uint32_t colour);       // -1 when not in the table

    // Lays the popup out at (x, y) in screen coordinates, fitted to the screen, and takes the capture.
    void Create(int x, int y, uint32_t initialColour);
    void SetNoticeId(int id) { m_noticeId = id; }

    // Window events; mouse positions in client coordinates except the release's screen point.
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int screenX, int screenY);
    // False for keys left to the default handling.
    bool OnKeyDown(Key key);
    void OnActivateApp(bool active);
    void OnKillFocus();
    // Every message the popup pre-translates: it takes the capture back when it lost it.
    void OnPreTranslate();

    void Paint(ISkinCanvas& dc, const SystemColours& colours) const;

    int NoticeId() const { return m_noticeId; }
    int BoxSize() const { return m_boxSize; }
    int Margin() const { return m_margin; }
    int HoveredIndex() const { return m_hover; }
    int ChosenIndex() const { return m_chosen; }
    uint32_t InitialColour() const { return m_initial; }
    uint32_t CurrentColour() const { return m_current; }
    const SkinRect& WindowRect() const { return m_window; }
    SkinRect CellRect(int index) const;
    const CSkinToolTip& ToolTip() const { return m_toolTip; }
    bool Ended() const { return m_ended; }

private:
    void ChangeHover(int index);
    void End(bool chosen);

    IColourPopupView& m_view;
    int m_noticeId = 0;
    int m_boxSize = kBoxSize;
    int m_margin = 2;
    int m_hover = -1;
    int m_chosen = -1;
    SkinRect m_window;
    uint32_t m_initial = 0;
    uint32_t m_current = 0;
    CSkinToolTip m_toolTip;
    IColourNoticeSink* m_parent;
    bool m_ended = false;
};

}  // namespace zq
