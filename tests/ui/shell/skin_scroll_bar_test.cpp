/*
 * Drives the skinned scroll bar with hand-fed mouse events and simulated time, and checks its
 * geometry, messages and drawing. A Bar connects the scroll bar to a fake view, a recording target
 * and a manual event loop; mouse events go straight into the bar, and Advance fires its repeat
 * timer. Repetition depends on the cursor held by the view, so tests that let the timer run place
 * it there as well as passing coordinates to OnLButtonDown.
 */
#include "ui/shell/skin_scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/manual_event_loop.h"
#include "support/recording_canvas.h"

namespace zq {
namespace {

class CFakeBarView : public ISkinScrollBarView {
public:
    int height = 200;
    int cursorX = 0, cursorY = 0;
    bool captured = false;
    int repaints = 0;
    int leaveRequests = 0;
    SkinRect ClientRect() const override { return {0, 0, 16, height}; }
    void CursorPos(int& x, int& y) const override { x = cursorX, y = cursorY; }
    bool HasCapture() const override { return captured; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void Repaint() override { ++repaints; }
    void TrackMouseLeave() override { ++leaveRequests; }
    void Show(bool) override {}
};

class CRecordingTarget : public IScrollTarget {
public:
    struct Msg {
        int code, pos;
        bool operator==(const Msg&) const = default;
    };
    std::vector<Msg> msgs;
    // Keeps messages and invalidations in one sequence, since their relative order cannot be read
    // from msgs.
    std::vector<std::string> order;  // "scroll" / "invalidate"
    void OnVScroll(int code, int pos) override {
        msgs.push_back({code, pos});
        order.push_back("scroll");
    }
    void InvalidateTarget() override { order.push_back("invalidate"); }
    int Count(int code) const {
        int n = 0;
        for (auto& m : msgs) n += m.code == code;
        return n;
    }
};

// The loop and the view are declared ahead of the bar, which is constructed with both; members are
// destroyed in reverse order, so they also outlive it.
struct Bar {
    test::CManualEventLoop loop;
    CFakeBarView view;
    CRecordingTarget target;
    CSkinScrollBar bar{loop, view};
    Bar(int min, int max, int page, int pos, int height = 200) {
        view.height = height;
        bar.Create(1, &target);
        // The range goes in first because SetPos clamps to it.
        bar.SetRange(min, max, page, false);
        bar.SetPos(pos, false);
    }
    bool Repeating() const { return loop.HasTimer(&bar, CSkinScrollBar::kTimerId); }
};

TEST(SkinScrollBar, ThumbGeometry) {
    struct Case {
        int min, max, page, pos;
        int length, top;
        SkinRect drawn;
    };
    // The values fit a track of 200 - 2 * 16 = 168 pixels scaled by max - min and rounded down: at
    // 50 the top is 16 + 168 * 50 / 99 = 100. The drawn rectangle is two pixels shorter than the
    // length, so a length of 16 gives [16, 30) and a missing thumb ends at -2.
    const Case cases[] = {
        {0, 99, 10, 0, 16, 16, {0, 16, 16, 30}},
        {0, 99, 10, 50, 16, 100, {0, 100, 16, 114}},
        {0, 99, 10, 99, 16, 184, {0, 168, 16, 182}},  // top capped, drawn rectangle lowered to fit
        {0, 99, 1, 0, 10, 16, {0, 16, 16, 24}},       // at least 10 long
        {0, 9, 20, 0, 0, 0, {0, 0, 16, -2}},          // page beyond the range: no thumb
        {0, 0, 0, 0, 0, 0, {0, 0, 16, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << "/" << c.page << "/" << c.pos);
        Bar b(c.min, c.max, c.page, c.pos);
        EXPECT_EQ(b.bar.ThumbLength(), c.length);
        EXPECT_EQ(b.bar.ThumbTop(), c.top);
        EXPECT_EQ(b.bar.ThumbRect(), c.drawn);
    }
    // a position outside the range puts the thumb top at 0
    Bar out(0, 99, 10, 50);
    // Shrinking the range keeps the stored position 50, now outside 0 to 20. The next SetPos
    // returns that old position and stores 500 clamped to 20.
    out.bar.SetRange(0, 20, 5, false);
    EXPECT_EQ(out.bar.ThumbTop(), 0);
    EXPECT_EQ(out.bar.SetPos(500, false), 50);
    EXPECT_EQ(out.bar.Pos(), 20);
}

TEST(SkinScrollBar, HitTestInItsOrder) {
    Bar b(0, 99, 10, 50);  // thumb [100, 116)
    struct Case {
        int x, y, part;
    };
    // The arrow zones are 21 pixels deep, y 0 to 20 and 179 to 199, so they reach past the 16
    // pixels above the topmost thumb. Points outside the 16 by 200 client area give part 5.
    const Case cases[] = {
        {5, 0, 0},   {5, 20, 0},   {5, 21, 3},  {5, 99, 3},  {5, 100, 2}, {5, 115, 2}, {5, 116, 4},
        {5, 178, 4}, {5, 179, 1},  {5, 199, 1}, {16, 50, 5}, {-1, 50, 5}, {5, 200, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(b.bar.HitTest(c.x, c.y), c.part);
    }
    Bar top(0, 99, 10, 0);  // thumb drawn from 16: the arrow zone still wins
    EXPECT_EQ(top.bar.HitTest(5, 18), CSkinScrollBar::kUpArrow);
    EXPECT_EQ(top.bar.HitTest(5, 22), CSkinScrollBar::kThumb);
    Bar none(0, 9, 20, 0);
    EXPECT_EQ(none.bar.HitTest(5, 100), CSkinScrollBar::kNowhere);
    EXPECT_EQ(none.bar.HitTest(5, 10), CSkinScrollBar::kUpArrow);
}

TEST(SkinScrollBar, ArrowAtTheEndOfTheRangeSendsNothing) {
    Bar up(0, 99, 10, 0);
    up.bar.OnLButtonDown(5, 5);
    EXPECT_TRUE(up.target.msgs.empty());
    EXPECT_FALSE(up.Repeating());
    // A step down needs position + page <= max: 89 + 10 = 99 still passes, so 90 is the last
    // position the arrow reaches. The press itself is registered even when nothing moves.
    Bar down(0, 99, 10, 90);  // 90 + 10 > 99
    down.bar.OnLButtonDown(5, 195);
    EXPECT_TRUE(down.target.msgs.empty());
    EXPECT_FALSE(down.Repeating());
    EXPECT_TRUE(down.bar.Pressed());
}

TEST(SkinScrollBar, DownArrowRepeatsEvery50MsUntilTheEnd) {
    Bar b(0, 99, 10, 0);
    b.view.cursorX = 5, b.view.cursorY = 195;
    b.bar.OnLButtonDown(5, 195);
    EXPECT_EQ(b.bar.Pos(), 1);
    ASSERT_EQ(b.target.msgs.size(), 1u);
    EXPECT_EQ(b.target.msgs[0], (CRecordingTarget::Msg{IScrollTarget::kLineDown, 0}));
    EXPECT_EQ(b.target.order, (std::vector<std::string>{"scroll", "invalidate"}));
    EXPECT_TRUE(b.Repeating());
    b.loop.Advance(49);
    EXPECT_EQ(b.bar.Pos(), 1);
    b.loop.Advance(1);
    EXPECT_EQ(b.bar.Pos(), 2);
    // One message came from the press and 89 from the timer, which ends by itself once the bar is
    // at 90.
    b.loop.Advance(10000);
    EXPECT_EQ(b.bar.Pos(), 90);
    EXPECT_EQ(b.target.Count(IScrollTarget::kLineDown), 90);
    EXPECT_FALSE(b.Repeating());
    b.bar.OnLButtonUp(5, 195);
    EXPECT_EQ(b.target.msgs.back().code, IScrollTarget::kEndScroll);
    EXPECT_FALSE(b.bar.Pressed());
}

TEST(SkinScrollBar, RepetitionStopsWhenTheCursorLeavesTheBar) {
    Bar b(0, 99, 10, 50);
    b.view.cursorX = 5, b.view.cursorY = 5;
    b.bar.OnLButtonDown(5, 5);
    b.loop.Advance(50);
    EXPECT_EQ(b.bar.Pos(), 48);
    // Only the view's cursor changes and no mouse move is sent, so the timer tick itself has to
    // notice that the cursor is gone.
    b.view.cursorX = 40;  // dragged off the bar
    const size_t before = b.target.order.size();
    b.loop.Advance(50);
    EXPECT_FALSE(b.Repeating());
    EXPECT_EQ(b.bar.Pos(), 48);
    EXPECT_EQ(b.target.order.size(), before + 1);  // the stop invalidates the target
    EXPECT_EQ(b.target.order.back(), "invalidate");
}

TEST(SkinScrollBar, PageDownRepeatsEvery100MsAndStopsUnderTheCursor) {
    Bar b(0, 99, 10, 0);  // thumb [16, 32)
    b.view.cursorX = 5, b.view.cursorY = 140;
    b.bar.OnLButtonDown(5, 140);
    EXPECT_EQ(b.bar.Pos(), 10);
    EXPECT_EQ(b.target.msgs.at(0).code, IScrollTarget::kPageDown);
    b.loop.Advance(99);
    EXPECT_EQ(b.bar.Pos(), 10);
    // The ticks from 100 to 500 ms add five pages to the 10 reached by the press, which gives 60
    // at 599 ms.
    b.loop.Advance(500);
    EXPECT_EQ(b.bar.Pos(), 60);
    EXPECT_TRUE(b.Repeating());
    b.loop.Advance(1);  // 70: drawn thumb [134, 148) holds the cursor
    EXPECT_EQ(b.bar.Pos(), 70);
    EXPECT_FALSE(b.Repeating());
    b.loop.Advance(1000);
    EXPECT_EQ(b.target.Count(IScrollTarget::kPageDown), 7);
}

TEST(SkinScrollBar, PagingStopsWhenTheThumbJumpsPastTheCursor) {
    Bar b(0, 99, 10, 0);
    // No page step puts the thumb under this cursor: at 70 it ends at 150, exclusive, and at 80 it
    // starts at 16 + 168 * 80 / 99 = 151. Repetition therefore has to end once the thumb has
    // passed the cursor, not only when it covers it.
    b.view.cursorX = 5, b.view.cursorY = 150;  // between the thumb at 70 [134,150) and at 80 [151,167)
    b.bar.OnLButtonDown(5, 150);
    b.loop.Advance(2000);
    EXPECT_FALSE(b.Repeating());
    EXPECT_EQ(b.bar.Pos(), 80);
    EXPECT_EQ(b.target.Count(IScrollTarget::kPageUp), 0);
}

TEST(SkinScrollBar, PageUpStopsAtTheMinimum) {
    Bar b(0, 99, 10, 25);
    // The cursor is just below the arrow zone and above the thumb. The steps go from 25 to 15, 5
    // and 0, the last page being cut short at the minimum.
    b.view.cursorX = 5, b.view.cursorY = 22;
    b.bar.OnLButtonDown(5, 22);
    EXPECT_EQ(b.bar.Pos(), 15);
    b.loop.Advance(1000);
    EXPECT_EQ(b.bar.Pos(), 0);
    EXPECT_FALSE(b.Repeating());
    EXPECT_EQ(b.target.Count(IScrollTarget::kPageUp), 3);
}

TEST(SkinScrollBar, ThumbDragClampsAtBothEnds) {
    struct Case {
        int y, pos;
    };
    // A drag of 17 pixels is 17 * 99 / 168 = 10 positions, hence 60 and 40. The far ends clamp to
    // 0 and to 99 - 10 + 1 = 90, the same last position the down arrow reaches.
    const Case cases[] = {{-100000, 0}, {105 + 17, 60}, {105 - 17, 40}, {100000, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Bar b(0, 99, 10, 50);  // thumb [100, 116)
        b.bar.OnLButtonDown(5, 105);
        EXPECT_TRUE(b.view.captured);
        EXPECT_TRUE(b.target.msgs.empty());
        b.bar.OnMouseMove(5, c.y);
        EXPECT_EQ(b.bar.Pos(), c.pos);
        ASSERT_EQ(b.target.msgs.size(), 1u);
        EXPECT_EQ(b.target.msgs[0], (CRecordingTarget::Msg{IScrollTarget::kThumbTrack, c.pos}));
        // The invalidation precedes the scroll message here, the reverse of an arrow step.
        EXPECT_EQ(b.target.order, (std::vector<std::string>{"invalidate", "scroll"}));
        b.bar.OnMouseMove(5, c.y);  // same position: nothing more
        EXPECT_EQ(b.target.msgs.size(), 1u);
        b.bar.OnLButtonUp(5, c.y);
        EXPECT_FALSE(b.view.captured);
        EXPECT_EQ(b.target.msgs.back().code, IScrollTarget::kEndScroll);
    }
}

TEST(SkinScrollBar, HoverLeaveAndThePiecesInTheirStates) {
    Bar b(0, 99, 10, 50);
    test::CRecordingCanvas dc;
    dc.AddBitmap(247, 48, 457);
    b.bar.OnMouseMove(5, 105);
    // Leave tracking is requested once per stay and again only after OnMouseLeave, as Windows
    // delivers one leave message per request.
    EXPECT_EQ(b.view.leaveRequests, 1);
    b.bar.OnMouseMove(5, 106);
    EXPECT_EQ(b.view.leaveRequests, 1);
    EXPECT_EQ(b.bar.HitPartNow(), CSkinScrollBar::kThumb);
    EXPECT_TRUE(b.bar.OnEraseBkgnd(dc));
    auto calls = dc.Calls();
    ASSERT_EQ(calls.size(), 6u);  // track, two arrows, body and caps (no grip on a short thumb)
    // The track is stretched 20 pixels past both ends of the bar. In the thumb's source rectangle
    // the left edge picks the look: 16 for hover, 32 for pressed.
    EXPECT_EQ(calls[0].op, "stretch");
    EXPECT_EQ(calls[0].dst, (SkinRect{0, -20, 16, 220}));
    EXPECT_EQ(calls[0].src, (SkinRect{0, 92, 16, 192}));
    EXPECT_EQ(calls[1].src.left, 0);  // up arrow, normal
    EXPECT_EQ(calls[2].dst, (SkinRect{0, 185, 16, 200}));
    EXPECT_EQ(calls[3].op, "stretch");
    EXPECT_EQ(calls[3].src.left, 16);  // thumb body, hover
    EXPECT_EQ(calls[3].dst, (SkinRect{0, 100, 16, 115}));
    dc.Clear();
    b.bar.OnLButtonDown(5, 105);
    b.bar.OnEraseBkgnd(dc);
    EXPECT_EQ(dc.Calls()[3].src.left, 32);  // pressed
    b.bar.OnLButtonUp(5, 105);
    b.bar.OnMouseLeave();
    EXPECT_EQ(b.bar.HitPartNow(), CSkinScrollBar::kNowhere);
    b.bar.OnMouseMove(5, 5);
    EXPECT_EQ(b.view.leaveRequests, 2);

    Bar tall(0, 99, 50, 0);  // long thumb: the grip is drawn in its middle
    dc.Clear();
    tall.bar.OnEraseBkgnd(dc);
    const auto blits = dc.Of("blit");
    // These are two arrows, the grip and two caps; track and body are stretched and so not
    // counted. The thumb is drawn as [16, 98), which puts the grip at 16 + 41 - 10 = 47.
    ASSERT_EQ(blits.size(), 5u);
    const SkinRect t = tall.bar.ThumbRect();
    EXPECT_EQ(blits[2].dst.top, t.top + (t.bottom - t.top) / 2 - 10);
    EXPECT_EQ(blits[2].src.top, 31);
    EXPECT_EQ(blits[4].dst.top, t.bottom - 1);
    EXPECT_EQ(tall.bar.FixedWidth(), 16);
}

}  // namespace
}  // namespace zq
