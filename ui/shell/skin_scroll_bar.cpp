/*
 * Turns mouse input into position changes and scroll messages. A press finds its part with
 * HitTest: arrows and page areas step at once and start a timer that repeats the step, while the
 * thumb takes the capture and is dragged by OnMouseMove. OnLButtonUp ends either kind. The
 * geometry is worked out afresh from the client rectangle, range, page and position, and Paint
 * picks the strip column from the hit part and the pressed flag.
 */
#include "ui/shell/skin_scroll_bar.h"

#include <algorithm>

namespace zq {

// The position is not moved into the new range here; SetPos does that. Until then ThumbTop answers
// 0 for a position outside.
void CSkinScrollBar::SetRange(int min, int max, int page, bool redraw) {
    m_min = min;
    m_max = max;
    m_page = page;
    if (redraw) m_view.Repaint();
}

int CSkinScrollBar::SetPos(int pos, bool redraw) {
    const int previous = m_pos;
    m_pos = pos < m_min ? m_min : pos > m_max ? m_max : pos;
    if (redraw) m_view.Repaint();
    return previous;
}

// The thumb takes the page's share of the track: height 232 leaves a track of 200, and page 20 of
// range 100 gives 40. Page 2 would give 4 and is raised to kMinThumb. The answer 0 means there is
// nothing to scroll, and callers test for it.
int CSkinScrollBar::ThumbLength() const {
    const SkinRect c = m_view.ClientRect();
    const int track = c.Height() - 2 * kArrow;
    const int range = m_max - m_min;
    if (range < 1 || m_page > range) return 0;
    const int length = int(double(m_page) * double(track) / double(range));
    return length < kMinThumb ? kMinThumb : length;
}

int CSkinScrollBar::ThumbTop() const {
    const int length = ThumbLength();
    // A non-zero length also proves that the range is at least 1, so the division below cannot be
    // by zero.
    if (m_pos < m_min || m_pos > m_max || length == 0) return 0;
    const SkinRect c = m_view.ClientRect();
    // 64-bit: a tall display with a large pixel range must not overflow.
    const int64_t top = int64_t(c.Height() - 2 * kArrow) * m_pos / (m_max - m_min) + kArrow;
    return int(std::min<int64_t>(top, c.bottom - kArrow));
}

SkinRect CSkinScrollBar::ThumbRect() const {
    const SkinRect c = m_view.ClientRect();
    const int length = ThumbLength();
    SkinRect r;
    r.left = c.left;
    r.right = r.left + kBarWidth;
    // Keeps a thumb near the end above the lower arrow. With height 232, length 40 and range 0 to
    // 100, position 90 gives a top of 196, which is held at 176.
    r.top = std::min(ThumbTop(), c.bottom - kArrow - length);
    // Two short of the length, because Paint puts a three-row cap at bottom - 1 and so fills the
    // full length.
    r.bottom = r.top + length - 2;
    return r;
}

// The arrow zones are longer than kArrow and overlap the track, so they are tested first and win
// there.
int CSkinScrollBar::HitTest(int x, int y) const {
    const SkinRect c = m_view.ClientRect();
    if (SkinRect{c.left, c.top, c.left + kBarWidth, c.top + kArrowZoneHeight}.Contains(x, y)) return kUpArrow;
    if (SkinRect{c.right - kBarWidth, c.bottom - kArrowZoneHeight, c.right, c.bottom}.Contains(x, y))
        return kDownArrow;
    const int length = ThumbLength();
    if (length < 1) return kNowhere;
    const int top = ThumbTop();
    if (SkinRect{c.left, top, c.right, top + length}.Contains(x, y)) return kThumb;
    if (SkinRect{c.left, kArrow, c.right, top}.Contains(x, y)) return kPageUpArea;
    if (SkinRect{c.left, top + length, c.right, c.bottom - kArrow}.Contains(x, y)) return kPageDownArea;
    return kNowhere;
}

// Columns are 16 wide: 0 at rest, 16 under the cursor, 32 while pressed. Only the current hit part
// leaves column 0.
int CSkinScrollBar::Column(int part) const {
    if (part != m_hitPart) return 0;
    return m_pressed ? 32 : 16;
}

void CSkinScrollBar::Paint(ISkinCanvas& dc) const {
    const SkinRect c = m_view.ClientRect();
    // Stretched 20 pixels past both ends, so the ends of the stretched block fall outside the
    // client area.
    dc.StretchBlit(kStrip, c.left, c.top - 20, kBarWidth, c.Height() + 40, 0, 92, 16, 100);
    dc.Blit(kStrip, c.left, c.top, Column(kUpArrow), 0, 16, 15);
    dc.Blit(kStrip, c.left, c.bottom - 15, Column(kDownArrow), 442, 16, 15);
    if (ThumbLength() < 1) return;  // nothing to scroll: no thumb
    const SkinRect t = ThumbRect();
    const int col = Column(kThumb);
    // The stretched body goes first; the grip, drawn only when the thumb has room for its 20 rows,
    // and the two caps go over it.
    dc.StretchBlit(kStrip, t.left, t.top, kBarWidth, t.bottom - t.top + 1, col, 29, 16, 5);
    if (t.bottom - t.top > 20) dc.Blit(kStrip, t.left, t.top + (t.bottom - t.top) / 2 - 10, col, 31, 16, 20);
    dc.Blit(kStrip, t.left, t.top, col, 26, 16, 4);
    dc.Blit(kStrip, t.left, t.bottom - 1, col, 90, 16, 3);
}

void CSkinScrollBar::Send(int code, int pos) {
    if (m_target) m_target->OnVScroll(code, pos);
}

void CSkinScrollBar::SendAndInvalidate(int code) {
    Send(code);
    if (m_target) m_target->InvalidateTarget();
}

void CSkinScrollBar::StartTimer(uint32_t periodMs) {
    // The callback holds `this`, which is why the destructor must kill the timer.
    m_loop.SetTimer(this, kTimerId, periodMs, [this] { OnTimer(); });
}

void CSkinScrollBar::StopTimer() {
    m_loop.KillTimer(this, kTimerId);
    if (m_target) m_target->InvalidateTarget();
}

void CSkinScrollBar::OnLButtonDown(int x, int y) {
    m_pressX = x;
    m_pressY = y;
    m_pressPos = m_pos;
    m_pressed = true;
    m_hitPart = HitTest(x, y);
    m_pressedPart = m_hitPart;
    switch (m_hitPart) {
        case kUpArrow:
            if (m_pos > m_min) {
                --m_pos;
                SendAndInvalidate(IScrollTarget::kLineUp);
                StartTimer(kLineRepeatMs);
            }
            break;
        case kDownArrow:
            // The last line position is m_max - m_page + 1: with range 0 to 99 and page 10,
            // stepping stops at 90.
            if (m_pos + m_page <= m_max) {
                ++m_pos;
                SendAndInvalidate(IScrollTarget::kLineDown);
                StartTimer(kLineRepeatMs);
            }
            break;
        case kThumb:
            // With the capture, the drag and its release still arrive when the cursor leaves the
            // narrow bar.
            if (!m_view.HasCapture()) m_view.SetCapture();
            break;
        case kPageUpArea:
            if (m_pos > m_min) {
                m_pos = std::max(m_pos - m_page, m_min);
                SendAndInvalidate(IScrollTarget::kPageUp);
                StartTimer(kPageRepeatMs);
            }
            break;
        case kPageDownArea:
            if (m_pos < m_max) {
                m_pos = std::min(m_pos + m_page, m_max);
                SendAndInvalidate(IScrollTarget::kPageDown);
                StartTimer(kPageRepeatMs);
            }
            break;
        default: break;
    }
    m_view.Repaint();
}

void CSkinScrollBar::OnTimer() {
    int x = 0, y = 0;
    // The cursor is asked for afresh, since it may rest while the thumb moves beneath it.
    m_view.CursorPos(x, y);
    const int previous = m_hitPart;
    m_hitPart = HitTest(x, y);
    // A page step can carry the thumb past the cursor without ever covering it; paging back from
    // the other side would make the list jump to and fro while the button is held.
    if ((previous == kPageDownArea && m_hitPart == kPageUpArea) ||
        (previous == kPageUpArea && m_hitPart == kPageDownArea)) {
        StopTimer();
        return;
    }
    switch (m_hitPart) {
        case kUpArrow:
            if (m_pos > m_min) {
                --m_pos;
                SendAndInvalidate(IScrollTarget::kLineUp);
            }
            if (m_pos == m_min) StopTimer();
            break;
        case kDownArrow:
            if (m_pos + m_page <= m_max) {
                ++m_pos;
                SendAndInvalidate(IScrollTarget::kLineDown);
            }
            if (m_pos + m_page > m_max) StopTimer();
            break;
        // The timer runs on without stepping, so repeating resumes if the cursor slides off the
        // thumb before the release.
        case kThumb: break;
        case kPageUpArea:
            if (m_pos > m_min) {
                m_pos = std::max(m_pos - m_page, m_min);
                SendAndInvalidate(IScrollTarget::kPageUp);
            }
            if (m_pos == m_min || ThumbRect().Contains(x, y)) StopTimer();
            break;
        case kPageDownArea:
            if (m_pos < m_max) {
                m_pos = std::min(m_pos + m_page, m_max);
                SendAndInvalidate(IScrollTarget::kPageDown);
            }
            if (m_pos == m_max || ThumbRect().Contains(x, y)) StopTimer();
            break;
        default: StopTimer(); break;
    }
}

void CSkinScrollBar::OnMouseMove(int x, int y) {
    // Leave tracking is requested once per entry; OnMouseLeave clears the flag for the next one.
    if (!m_tracking) {
        m_view.TrackMouseLeave();
        m_tracking = true;
    }
    if (!m_pressed) {
        m_hitPart = HitTest(x, y);
        m_view.Repaint();
        return;
    }
    if (m_pressedPart != kThumb || !m_vertical) return;
    const SkinRect c = m_view.ClientRect();
    const int track = c.bottom - 2 * kArrow - c.top;
    if (track == 0) return;
    const int64_t span = int64_t(m_max) - m_min + 1;
    // Measured from the press point, not the last move, so rounding does not add up. On a track of
    // 200 with range 0 to 99, a press at position 20 dragged down 30 pixels gives 30 * 100 / 200 +
    // 20 = 35.
    int64_t pos = int64_t(y - m_pressY) * span / track + m_pressPos;
    if (pos < 0) pos = 0;
    if (pos > int64_t(m_max) - m_page + 1) pos = int64_t(m_max) - m_page + 1;
    if (pos == m_pos) return;
    m_pos = int(pos);
    if (m_target) m_target->InvalidateTarget();
    Send(IScrollTarget::kThumbTrack, m_pos);
    m_view.Repaint();
}

void CSkinScrollBar::OnLButtonUp(int x, int y) {
    m_pressed = false;
    m_pressedPart = kNowhere;
    m_hitPart = HitTest(x, y);
    m_loop.KillTimer(this, kTimerId);
    if (m_view.HasCapture()) m_view.ReleaseCapture();
    if (m_target) m_target->InvalidateTarget();
    Send(IScrollTarget::kEndScroll);
    m_view.Repaint();
}

void CSkinScrollBar::OnMouseLeave() {
    m_tracking = false;
    // m_pressedPart is left alone, so a captured thumb drag goes on.
    m_hitPart = kNowhere;
    m_view.Repaint();
}

}  // namespace zq
