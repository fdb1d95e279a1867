#pragma once
#include <string>

#include "ui/shell/skin_canvas.h"
#include "ui/shell/skin_image_button.h"

namespace zq {

enum class SkinCursor { kArrow, kSizeNWSE, kSizeNESW, kSizeWE, kSizeNS };

// What the skinned dialog asks of its window. Window rectangles and cursor points are in screen
// coordinates, client rectangles start at (0, 0).
class ISkinDialogView {
public:
    enum SysCommand { kSysClose, kSysMinimise };

    virtual ~ISkinDialogView() = default;
    virtual SkinRect ClientRect() const = 0;
    virtual SkinRect WindowRect() const = 0;
    virtual std::string WindowText() const = 0;  // GBK
    virtual void SetWindowText(const std::string& gbk) = 0;
    // Makes `key` the transparent colour at full opacity; false where the platform cannot.
    virtual bool EnableColourKey(SkinRgb key) = 0;
    // Creates the child button `id` (visible, empty text) driven by `button`.
    virtual void CreateButton(int id, CSkinImageButton& button) = 0;
    virtual void MoveButton(int id, int x, int y) = 0;
    virtual void AddMinimiseStyle() = 0;
    virtual void SendSysCommand(SysCommand command) = 0;
    // The platform's own window move, as if the caption were pressed.
    virtual void StartSystemMove() = 0;
    virtual void SetCursorShape(SkinCursor cursor) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // Moves and sizes the window and shows it.
    virtual void MoveWindow(const SkinRect& windowRect) = 0;
    // Rectangle of a child control in client coordinates (empty when there is none).
    virtual SkinRect ControlRect(int id) const = 0;
};

// The base of every skinned window: frame and caption drawn from pictures, its own close and
// minimise buttons, moving by the caption band, optional resizing by the borders, and rounded
// corners through the magenta colour key.
class CSkinDialog {
public:
    static constexpr int kCloseId = 100;
    static constexpr int kMinimiseId = 101;
    static constexpr SkinRgb kFillColour{255, 108, 0};
    static constexpr int kBandTop = 6;
    static constexpr int kBandBottom = 28;  // exclusive
    static constexpr int kCornerTolerance = 8;
    static constexpr int kEdgeTolerance = 4;

    enum Zone { kNone, kLeft, kRight, kTop, kBottom, kTopLeft, kBottomRight, kBottomLeft, kTopRight };

    CSkinDialog(int templateId, ISkinDialogView& view) : m_templateId(templateId), m_view(view) {}
    virtual ~CSkinDialog() = default;

    int TemplateId() const { return m_templateId; }
    ISkinDialogView& View() const { return m_view; }

    // Owner operations, before the initialisation.
    void SetHasMinimiseButton(bool on) { m_hasMinButton = on; }
    void SetTitleIsPicture(bool on) { m_titleIsPicture = on; }
    void SetFixedSize(bool on) { m_fixedSize = on; }
    void SetMinSize(int width, int height) { m_minWidth = width, m_minHeight = height; }

    bool HasMinimiseButton() const { return m_hasMinButton; }
    bool TitleIsPicture() const { return m_titleIsPicture; }
    bool FixedSize() const { return m_fixedSize; }
    bool Layered() const { return m_layered; }
    bool Resizing() const { return m_resizing; }
    int ResizeZone() const { return m_zone; }
    SkinCursor LastCursor() const { return m_cursor; }
    CSkinImageButton& CloseButton() { return m_closeButton; }
    CSkinImageButton& MinimiseButton() { return m_minButton; }

    // Colour key, close (and minimise) button. True: default focus.
    virtual bool OnInitDialog(const ISkinBitmaps& bitmaps);
    // Puts the buttons back at their places for the client width.
    void OnSize();
    static void CloseButtonPos(int clientRight, int& x, int& y) { x = clientRight - 25, y = 5; }
    static void MinimiseButtonPos(int clientRight, int& x, int& y) { x = clientRight - 47, y = 5; }
    // The background: frame, fill and caption. Reports the background as erased.
    virtual bool OnEraseBkgnd(ISkinCanvas& dc);
    void OnCommand(int id);

    // Zone and cursor for a screen point against a window rectangle.
    static Zone ZoneAt(const SkinRect& window, int x, int y);
    static SkinCursor CursorFor(Zone zone);
    static bool InMoveBand(int clientY) { return clientY >= kBandTop && clientY < kBandBottom; }
    // New window rectangle for a resize move in `zone`.
    static SkinRect ResizedRect(const SkinRect& window, Zone zone, int x, int y);
    // The minimum-size rule: a move is ignored only when it shrinks a side below its minimum.
    bool AcceptsSize(const SkinRect& current, const SkinRect& proposed) const;

    // Cursor query at a screen point (only a resizable dialog sets anything but the default).
    void OnSetCursor(int screenX, int screenY);
    void OnLButtonDown(int clientY, int screenX, int screenY);
    void OnMouseMove(int screenX, int screenY, bool leftDown);
    void OnLButtonUp();

    // Control colouring: labels, boxes and scroll bars get white text on the skin (hollow brush).
    enum class ControlKind { kMessageBox, kDialog, kScrollBar, kStatic, kEdit, kListBox, kButton };
    static bool ColoursOnSkin(ControlKind kind) {
        return kind == ControlKind::kMessageBox || kind == ControlKind::kDialog || kind == ControlKind::kScrollBar ||
               kind == ControlKind::kStatic;
    }

private:
    int m_templateId;
    ISkinDialogView& m_view;
    CSkinImageButton m_closeButton;
    CSkinImageButton m_minButton;
    bool m_hasMinButton = false;
    bool m_titleIsPicture = false;
    bool m_fixedSize = true;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_resizing = false;
    Zone m_zone = kNone;
    SkinCursor m_cursor = SkinCursor::kArrow;
    bool m_layered = false;
};

}  // namespace zq
