#pragma once
#include <cstdint>

#include "core/ports/event_loop.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

// The window a skinned scroll bar drives: it receives ordinary scroll messages.
class IScrollTarget {
public:
    enum Code { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbTrack = 5, kEndScroll = 8 };
    virtual ~IScrollTarget() = default;
    // Vertical scroll with scroll-bar handle 0; `pos` is the thumb-track position (0 otherwise).
    virtual void OnVScroll(int code, int pos) = 0;
    // The whole target, with erase.
    virtual void InvalidateTarget() = 0;
};

// What the bar asks of its own window (client coordinates).
class ISkinScrollBarView {
public:
    virtual ~ISkinScrollBarView() = default;
    virtual SkinRect ClientRect() const = 0;
    virtual void CursorPos(int& x, int& y) const = 0;
    virtual bool HasCapture() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual void Repaint() = 0;
    virtual void TrackMouseLeave() = 0;
    virtual void Show(bool show) = 0;
};

// A vertical scroll bar drawn from the strip 247 that sends scroll messages to its target; its own
// position is only a preview until the owner copies its native scroll state back.
class CSkinScrollBar {
public:
    enum HitPart { kUpArrow = 0, kDownArrow = 1, kThumb = 2, kPageUpArea = 3, kPageDownArea = 4, kNowhere = 5 };
    static constexpr int kTimerId = 205;
    static constexpr uint32_t kLineRepeatMs = 50;
    static constexpr uint32_t kPageRepeatMs = 100;
    static constexpr int kArrow = 16;        // arrow length in the track arithmetic
    static constexpr int kBarWidth = 16;
    static constexpr int kArrowZoneHeight = 21;
    static constexpr int kMinThumb = 10;
    static constexpr int kStrip = 247;

    CSkinScrollBar(IEventLoop& loop, ISkinScrollBarView& view) : m_loop(loop), m_view(view) {}
    ~CSkinScrollBar() { m_loop.KillTimer(this, kTimerId); }
    CSkinScrollBar(const CSkinScrollBar&) = delete;
    CSkinScrollBar& operator=(const CSkinScrollBar&) = delete;

    // Bit 0 of the style is the orientation (vertical when set); the target is the parent.
    void Create(uint32_t style, IScrollTarget* parent) {
        m_vertical = (style & 1) != 0;
        m_target = parent;
    }
    void SetTarget(IScrollTarget* target) { m_target = target; }
    void SetRange(int min, int max, int page, bool redraw);
    int SetPos(int pos, bool redraw);
    void ShowBar(bool show) { m_view.Show(show); }

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Pos() const { return m_pos; }
    int Page() const { return m_page; }
    bool Pressed() const { return m_pressed; }
    int HitPartNow() const { return m_hitPart; }
    int PressedPart() const { return m_pressedPart; }
    bool Vertical() const { return m_vertical; }

    int ThumbLength() const;
    int ThumbTop() const;
    SkinRect ThumbRect() const;  // as drawn
    int HitTest(int x, int y) const;

    void Paint(ISkinCanvas& dc) const;
    bool OnEraseBkgnd(ISkinCanvas& dc) const {
        Paint(dc);
        return true;
    }

    void OnLButtonDown(int x, int y);
    void OnTimer();
    void OnMouseMove(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnMouseLeave();
    // Swallowed.
    bool OnRButtonUp() const { return false; }
    // The size query: a fixed width (vertical) or height (horizontal).
    int FixedWidth() const { return m_vertical ? kBarWidth : 0; }
    int FixedHeight() const { return m_vertical ? 0 : kArrowZoneHeight; }

private:
    void Send(int code, int pos = 0);
    void SendAndInvalidate(int code);
    void StartTimer(uint32_t periodMs);
    void StopTimer();
    int Column(int part) const;

    IEventLoop& m_loop;
    ISkinScrollBarView& m_view;

    bool m_vertical = true;
    bool m_pressed = false;
    int m_min = 0;
    int m_max = 0;
    int m_pos = 0;
    int m_page = 0;
    IScrollTarget* m_target = nullptr;
    int m_hitPart = kNowhere;
    // The part the press went to: only a press on the thumb drags it, wherever the cursor slides later.
    int m_pressedPart = kNowhere;
    int m_pressPos = 0;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_tracking = false;
};

}  // namespace zq
