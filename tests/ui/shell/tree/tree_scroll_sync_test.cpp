/*
 * Checks when the tree's skinned scroll bar is needed and how it takes over the native scroll
 * values, then how the bar treats a mouse press that began on an arrow. CBarWindow stands in for
 * the bar's window and lets a test place the cursor, while CScrollLog collects the scroll codes
 * sent to the target. Time passes only through the manual loop's Advance, so the repeats of a held
 * arrow come at known moments.
 */
#include "ui/shell/tree_scroll_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/manual_event_loop.h"

namespace zq {
namespace {

// The cursor position is set separately from the coordinates passed to the mouse handlers, so a
// test that moves the mouse has to update both.
class CBarWindow : public ISkinScrollBarView {
public:
    int height = 200;
    int cursorX = 0, cursorY = 0;
    bool captured = false;
    bool shown = false;
    int repaints = 0;
    SkinRect ClientRect() const override { return {0, 0, 16, height}; }
    void CursorPos(int& x, int& y) const override { x = cursorX, y = cursorY; }
    bool HasCapture() const override { return captured; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void Repaint() override { ++repaints; }
    void TrackMouseLeave() override {}
    void Show(bool show) override { shown = show; }
};

// Keeps the codes in order of arrival and drops the position argument; positions are read from the
// bar itself.
class CScrollLog : public IScrollTarget {
public:
    std::vector<int> codes;
    void OnVScroll(int code, int) override { codes.push_back(code); }
    void InvalidateTarget() override {}
    int Count(int code) const {
        int n = 0;
        for (int c : codes) n += c == code;
        return n;
    }
};

TEST(TreeScrollSync, TheBarIsShownOnlyForAScrollableRange) {
    struct Case {
        NativeScrollInfo info;
        bool needed;
    };
    // Fields are validity, min, max, page and pos. A bar needs valid information, a min that is
    // not negative, a page above 0 and max - min of at least the page: 0..10 with page 10 passes,
    // 0..9 does not.
    const Case cases[] = {
        {{true, 0, 29, 10, 5}, true},
        {{true, 0, 10, 10, 0}, true},    // max - min = page
        {{true, 0, 9, 10, 0}, false},    // everything fits
        {{false, 0, 29, 10, 5}, false},  // no scroll information
        {{true, -1, 29, 10, 5}, false},
        {{true, 0, 0, 0, 0}, false},
        {{true, 0, 29, 0, 5}, false},    // page 0
        {{true, 5, 5, 0, 5}, false},
        {{true, 3, 2, 1, 0}, false},     // min above max
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.info.min << ".." << c.info.max << " page " << c.info.page);
        test::CManualEventLoop loop;
        CBarWindow window;
        // Starts out shown, so the rejected cases pass only if the window really has been hidden.
        window.shown = true;
        CSkinScrollBar bar(loop, window);
        bar.Create(1, nullptr);
        EXPECT_EQ(CTreeScrollSync::BarNeeded(c.info), c.needed);
        EXPECT_EQ(CTreeScrollSync::Sync(c.info, bar), c.needed);
        if (c.needed) {
            EXPECT_EQ(bar.Min(), c.info.min);
            EXPECT_EQ(bar.Max(), c.info.max);
            EXPECT_EQ(bar.Page(), c.info.page);
            EXPECT_EQ(bar.Pos(), c.info.pos);
            EXPECT_GT(window.repaints, 0);
        } else {
            EXPECT_FALSE(window.shown);
        }
    }
    // The bar takes the rightmost 16 pixels at full height: 176 - 16 = 160.
    EXPECT_EQ(CTreeScrollSync::BarRect({0, 0, 176, 300}), (SkinRect{160, 0, 176, 300}));
}

// Holding the down arrow while the thumb comes down under the cursor, then moving the mouse: the
// press was on the arrow, so nothing drags the thumb back to where the press was.
TEST(SkinScrollBarPressedPart, SlidingFromAnArrowOntoTheThumbIsNoDrag) {
    test::CManualEventLoop loop;
    CBarWindow window;
    CScrollLog target;
    CSkinScrollBar bar(loop, window);
    bar.Create(1, &target);
    bar.SetRange(0, 99, 10, false);
    bar.SetPos(50, false);  // thumb [100, 116)
    window.cursorX = 5, window.cursorY = 190;
    bar.OnLButtonDown(5, 190);
    EXPECT_EQ(bar.PressedPart(), CSkinScrollBar::kDownArrow);
    loop.Advance(200);
    const int before = bar.Pos();
    // A single arrow step would give 51, so a higher position shows that holding the button
    // repeats the step.
    EXPECT_GT(before, 51);
    // The cursor slides up onto the thumb.
    const SkinRect thumb = bar.ThumbRect();
    // The thumb has moved down during the hold, so its rectangle is read afresh and the cursor is
    // put just inside it.
    window.cursorY = thumb.top + 2;
    loop.Advance(50);
    EXPECT_EQ(bar.HitPartNow(), CSkinScrollBar::kThumb);
    bar.OnMouseMove(5, thumb.top + 2);
    bar.OnMouseMove(5, thumb.top + 4);
    EXPECT_EQ(target.Count(IScrollTarget::kThumbTrack), 0);
    // Not an equality, as the held arrow may still step between the two readings; a drag back
    // towards the press would lower the position.
    EXPECT_GE(bar.Pos(), before);
    bar.OnLButtonUp(5, thumb.top + 4);
    EXPECT_EQ(bar.PressedPart(), CSkinScrollBar::kNowhere);

    // A press on the thumb still drags it.
    bar.SetPos(50, false);
    // At position 50 the thumb covers 100 to 116 again, so y 105 lands on it. Moving 17 pixels
    // down carries the position from 50 to 60 and sends one track code.
    bar.OnLButtonDown(5, 105);
    bar.OnMouseMove(5, 105 + 17);
    EXPECT_EQ(target.Count(IScrollTarget::kThumbTrack), 1);
    EXPECT_EQ(bar.Pos(), 60);
}

}  // namespace
}  // namespace zq
