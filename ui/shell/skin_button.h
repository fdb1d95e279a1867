#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"

namespace zq {

// How long a tool tip waits before it shows, how long it stays, and how soon it comes back.
struct ToolTipDelays {
    int initialMs = 0;
    int autoPopMs = 0;
    int reshowMs = 0;
    bool operator==(const ToolTipDelays&) const = default;
};

// What a skinned button asks of its window.
class ISkinButtonView {
public:
    virtual ~ISkinButtonView() = default;
    virtual bool HasCapture() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void Invalidate() = 0;
    // Keeps the top-left corner where it is.
    virtual void Resize(int width, int height) = 0;
    // The extra click command to the parent (the button's id and window).
    virtual void SendClickToParent() = 0;
    // Creates the tool tip if there is none yet and registers the button as its tool.
    virtual void SetToolTip(const std::string& gbk, const ToolTipDelays& delays) = 0;
    virtual std::string WindowText() const = 0;  // GBK
    // The presenter goes before its window (it belongs to a dialog being destroyed).
    virtual void OnPresenterDestroyed() = 0;
};

// State of one owner-drawn item at drawing time.
struct SkinButtonState {
    bool pushed = false;    // selected
    bool disabled = false;
};

// The behaviour the three owner-drawn buttons share: hover with capture, a double click counted
// as two clicks, and the choice of the state picture.
class CSkinButton {
public:
    virtual ~CSkinButton() {
        if (m_view) m_view->OnPresenterDestroyed();
    }

    void Attach(ISkinButtonView* view) { m_view = view; }
    ISkinButtonView* View() const { return m_view; }
    bool Hover() const { return m_hover; }

    // A mouse move seen by the button; `overThis` is false when the point's window is another one.
    void OnMouseMove(bool leftDown, bool overThis);
    void OnKillFocus();
    void OnCaptureChanged();
    void OnLButtonDown();
    void OnLButtonDblClk();
    // Called after the default processing of the release.
    void OnLButtonUp();

    // Picture for the state: pressed, then hover, then disabled, each only when it exists; else normal.
    int ChoosePicture(const ISkinBitmaps& bitmaps, const SkinButtonState& state) const;
    // Owner draw into the item rectangle.
    virtual void Draw(ISkinCanvas& dc, const SkinRect& item, const SkinButtonState& state) const;

    virtual int NormalPicture() const = 0;
    virtual int HoverPicture() const = 0;
    virtual int PressedPicture() const = 0;
    virtual int DisabledPicture() const = 0;

protected:
    // The process-wide double-click flag of the concrete class.
    virtual bool& DoubleClickFlag() const = 0;

    ISkinButtonView* m_view = nullptr;
    bool m_hover = false;
};

}  // namespace zq
