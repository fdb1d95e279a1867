/*
 * Tests the picture popup CPicPopup against a fake view that records calls instead of opening a
 * window. Picker builds both and turns cell numbers into client points, so mouse and key events go
 * straight to the popup. A test that runs DoModal puts the user's actions into the view's loop
 * callback; the popup answers with EndModalLoop, and RunModalLoop hands that value back. Tests
 * without actions preset the result. A picture's index counts through the whole set, while a slot
 * counts cells from the top left of the visible part: index = FirstVisible + slot.
 */
#include "ui/messaging/pic_popup.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/recording_canvas.h"

namespace zq::test {
namespace {

// Some fields steer the popup (workArea, active, loop), others record what it asked for.
// parentEnabled and result do both: a test may preset them, and the popup's calls overwrite them.
class CFakePicPopupView : public IPicPopupView {
public:
    // Bounds for placing the popup. At a width of 362 the greatest left edge is 1024 - 362 = 662.
    SkinRect workArea{0, 0, 1024, 738};
    SkinRect created;
    int invalidations = 0;
    int toolChanges = 0;
    bool parentEnabled = true;
    // Keeps the order of the calls, so a test can tell no call at all from a disable followed by
    // an enable.
    std::vector<bool> enableCalls;
    bool active = true;
    int parentActivations = 0;
    bool destroyed = false;
    std::function<void()> loop;  // what the user does while the loop runs
    int ended = 0;
    int result = -1;
    std::string quitBox;
    int quitReposts = 0;

    SkinRect WorkArea() const override { return workArea; }
    void CreatePopup(const SkinRect& r) override { created = r; }
    void Invalidate() override { ++invalidations; }
    void ToolsChanged() override { ++toolChanges; }
    bool ParentEnabled() const override { return parentEnabled; }
    void EnableParent(bool enable) override {
        parentEnabled = enable;
        enableCalls.push_back(enable);
    }
    bool IsActive() const override { return active; }
    void ActivateParent() override { ++parentActivations; }
    // Does not wait: it returns as soon as the callback is done. The result is read after the
    // callback, so an EndModalLoop call made inside it decides the value.
    int RunModalLoop() override {
        if (loop) loop();
        return result;
    }
    // Counts the calls because a second end would also overwrite the first result.
    void EndModalLoop(int r) override {
        ++ended;
        result = r;
    }
    void DestroyPopup() override { destroyed = true; }
    void ShowQuitBox(const std::string& text) override { quitBox = text; }
    void RepostQuit() override { ++quitReposts; }
};

// Each text carries its index, so a tool's text shows which picture it belongs to: Tips(3) gives
// tip0, tip1, tip2.
std::vector<std::string> Tips(int n) {
    std::vector<std::string> tips;
    for (int i = 0; i < n; ++i) tips.push_back("tip" + std::to_string(i));
    return tips;
}

// The view is declared before the popup because members are built in that order and the popup is
// constructed on the view. Create already runs in the constructor, so geometry can be asked for
// without DoModal.
struct Picker {
    CFakePicPopupView view;
    CPicPopup picker{view};
    // The default size gives cells of 36 x 36 in ten columns; the index arithmetic of the
    // scrolling tests rests on that.
    Picker(int n, int w = 24, int h = 24, int x = 100, int y = 100) { picker.Create(x, y, n, w, h, Tips(n)); }
    // Client point at the centre of visible cell `slot` (0 = top-left of the grid).
    void PointAt(int slot, int& x, int& y) const {
        const SkinRect g = picker.GridRect();
        // With ten columns, slot 13 is column 3 of row 1. With bars the grid starts at (1, 21), so
        // the point is x = 1 + 3 * 36 + 18 = 127 and y = 21 + 36 + 18 = 75.
        x = g.left + (slot % picker.Columns()) * picker.CellWidth() + picker.CellWidth() / 2;
        y = g.top + (slot / picker.Columns()) * picker.CellHeight() + picker.CellHeight() / 2;
    }
    // The release alone counts as the click; no press is sent. This needs a picker that scrolls:
    // otherwise the bar has height 0 and the point is not on it.
    void ClickDownBar() {
        const SkinRect b = picker.DownBarRect();
        picker.OnLButtonUp(b.left + 5, b.top + 5);
    }
    void ClickUpBar() {
        const SkinRect b = picker.UpBarRect();
        picker.OnLButtonUp(b.left + 5, b.top + 5);
    }
};

// A cell is the picture plus 12 pixels each way. There are 370 / cell width columns and up to 273
// / cell height rows, at least one of each, and no more rows than needed. The client area is the
// grid plus 2 pixels, and 40 more in height for the two bars. For 100 pictures of 24 x 24: 10
// columns, 7 of 10 rows, width 10 * 36 + 2 = 362, height 7 * 36 + 2 + 40 = 294.
TEST(PicPopup, GeometryFromPictureSizeAndCount) {
    struct Case {
        int n, w, h;
        int cellW, cellH, columns, rows;
        bool scrolling;
        int last;
        int clientW, clientH;
    };
    // 70 and 71 pictures mark the border of scrolling: 10 columns by 7 rows hold exactly 70, and
    // one more needs an eighth row.
    const Case cases[] = {
        {60, 24, 24, 36, 36, 10, 6, false, 59, 362, 218},  // room for 7 rows, 6 needed
        {100, 24, 24, 36, 36, 10, 7, true, 69, 362, 294},
        {70, 24, 24, 36, 36, 10, 7, false, 69, 362, 254},
        {71, 24, 24, 36, 36, 10, 7, true, 69, 362, 294},
        {5, 24, 24, 36, 36, 10, 1, false, 4, 362, 38},    // only the rows needed
        {20, 40, 30, 52, 42, 7, 3, false, 19, 366, 128},  // 370 / 52 = 7 columns, (273 / 42 = 6) > 3 rows needed
        {100, 40, 30, 52, 42, 7, 6, true, 41, 366, 294},
        {0, 0, 0, 12, 12, 30, 1, false, -1, 362, 14},      // no pictures: an empty grid
        {3, 400, 400, 412, 412, 1, 1, true, 0, 414, 454},  // wider than a row: one column, still one row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " of " << c.w << "x" << c.h);
        Picker p(c.n, c.w, c.h);
        EXPECT_EQ(p.picker.CellWidth(), c.cellW);
        EXPECT_EQ(p.picker.CellHeight(), c.cellH);
        EXPECT_EQ(p.picker.Columns(), c.columns);
        EXPECT_EQ(p.picker.VisibleRows(), c.rows);
        EXPECT_EQ(p.picker.Scrolling(), c.scrolling);
        EXPECT_EQ(p.picker.FirstVisible(), 0);
        EXPECT_EQ(p.picker.LastVisible(), c.last);
        // The bars come and go together. Without scrolling they have height 0 but keep their width
        // and place, so the stacking checks below hold in both states.
        EXPECT_EQ(p.picker.UpBarRect().Height(), c.scrolling ? 20 : 0);
        EXPECT_EQ(p.picker.DownBarRect().Height(), c.scrolling ? 20 : 0);
        EXPECT_EQ(p.picker.UpBarRect().Width(), p.picker.GridRect().Width());
        // One pixel of border, the up bar, the grid and the down bar follow each other without a
        // gap: the grid starts at 21 with bars and at 1 without.
        EXPECT_EQ(p.picker.GridRect().top, 1 + p.picker.UpBarRect().Height());
        EXPECT_EQ(p.picker.DownBarRect().top, p.picker.GridRect().bottom);
        // The view learns the window rectangle only when DoModal creates the popup. The default
        // position leaves room for every case, so nothing is shifted here.
        p.view.result = CPicPopup::kDismissed;
        p.picker.DoModal();
        EXPECT_EQ(p.view.created, (SkinRect{100, 100, 100 + c.clientW, 100 + c.clientH}));
    }
}

TEST(PicPopup, DownAndUpBarsScrollByOneRow) {
    Picker p(100);
    // 100 pictures fill ten rows and seven are visible, so the first row can go down by three at
    // most: index 30. Further clicks must leave the range alone.
    const std::pair<int, int> down[] = {{10, 79}, {20, 89}, {30, 99}, {30, 99}, {30, 99}};
    for (const auto& [first, last] : down) {
        p.ClickDownBar();
        EXPECT_EQ(p.picker.FirstVisible(), first);
        EXPECT_EQ(p.picker.LastVisible(), last);
    }
    EXPECT_EQ(p.view.ended, 0) << "a bar click never ends the picker";
    p.ClickUpBar();
    EXPECT_EQ(p.picker.FirstVisible(), 20);
    EXPECT_EQ(p.picker.LastVisible(), 89);
    // Two clicks reach the top from 20; the other two must do nothing.
    for (int i = 0; i < 4; ++i) p.ClickUpBar();
    EXPECT_EQ(p.picker.FirstVisible(), 0);
    EXPECT_EQ(p.picker.LastVisible(), 69);
}

TEST(PicPopup, ScrollingBackFromACutLastRowShowsFullRows) {
    Picker p(95);  // 10 columns, 7 rows visible: the last screen ends at 94
    for (int i = 0; i < 3; ++i) p.ClickDownBar();
    EXPECT_EQ(p.picker.FirstVisible(), 30);
    EXPECT_EQ(p.picker.LastVisible(), 94);
    // The last index is worked out afresh from the first: 20 + 70 - 1 = 89. Moving the cut end
    // back by a row would give 94 - 10 = 84 and leave out five pictures.
    p.ClickUpBar();
    EXPECT_EQ(p.picker.FirstVisible(), 20);
    EXPECT_EQ(p.picker.LastVisible(), 89);
}

TEST(PicPopup, ToolTipsFollowTheVisibleCells) {
    Picker p(100);
    p.view.result = CPicPopup::kDismissed;
    p.view.loop = [&] {
        ASSERT_EQ(p.picker.ToolTip().Tools().size(), 70u);
        EXPECT_EQ(p.picker.ToolTip().Tools().front().text, "tip0");
        p.ClickDownBar();
        const auto& tools = p.picker.ToolTip().Tools();
        ASSERT_EQ(tools.size(), 70u);
        // A tool's id is the picture index and not the slot, and its rectangle depends on the
        // scroll position: after one row, picture 10 lies in the top row.
        EXPECT_EQ(tools.front().id, 10);
        EXPECT_EQ(tools.front().text, "tip10");
        EXPECT_EQ(tools.front().rect, p.picker.CellRect(10));
        EXPECT_EQ(tools.front().rect.top, p.picker.GridRect().top);
    };
    p.picker.DoModal();

    CFakePicPopupView view;
    CPicPopup fewTips(view);
    fewTips.Create(0, 0, 10, 24, 24, Tips(4));  // texts for the first four only
    view.result = CPicPopup::kDismissed;
    fewTips.DoModal();
    // A picture without a text gets no tool, instead of one with an empty text.
    EXPECT_EQ(fewTips.ToolTip().Tools().size(), 4u);
}

TEST(PicPopup, MouseHoversAndReleaseChoosesOrDismisses) {
    Picker p(95);
    int x = 0, y = 0;
    p.PointAt(13, x, y);
    p.picker.OnMouseMove(x, y);
    EXPECT_EQ(p.picker.HoveredIndex(), 13);
    EXPECT_EQ(p.picker.FocusZone(), CPicPopup::kGrid);
    // Two rows down the visible range is 20 to 89. Picture 13 is now above it, so the hover is
    // raised to the first visible picture.
    p.ClickDownBar();
    p.ClickDownBar();
    EXPECT_EQ(p.picker.HoveredIndex(), 20) << "kept in the visible range";
    p.PointAt(0, x, y);
    p.picker.OnMouseMove(x, y);
    EXPECT_EQ(p.picker.HoveredIndex(), 20);
    // Slot 2 plus the first visible index 20 is picture 22.
    p.PointAt(2, x, y);
    p.picker.OnMouseMove(x, y);
    EXPECT_EQ(p.picker.HoveredIndex(), 22);

    struct Release {
        const char* what;
        int x, y;
        int result;
    };
    // The pickers below have the same count and picture size as p, so points computed from p's
    // grid fit them too.
    p.PointAt(2, x, y);
    const Release releases[] = {
        {"over the grid", x, y, CPicPopup::kChosen},
        {"outside the picker", -40, 500, CPicPopup::kDismissed},
    };
    for (const auto& r : releases) {
        SCOPED_TRACE(r.what);
        CFakePicPopupView view;
        CPicPopup picker(view);
        picker.Create(100, 100, 95, 24, 24, Tips(95));
        // Picture 2 is hovered in both cases, so the second one shows that the release point
        // decides: outside the picker it dismisses in spite of the hover.
        view.loop = [&] {
            int hx = 0, hy = 0;
            p.PointAt(2, hx, hy);
            picker.OnMouseMove(hx, hy);
            picker.OnLButtonUp(r.x, r.y);
        };
        EXPECT_EQ(picker.DoModal(), r.result);
        EXPECT_EQ(view.ended, 1);
        // DoModal only tells that a picture was chosen; which one is read from HoveredIndex
        // afterwards, so the hover has to outlive the loop.
        if (r.result == CPicPopup::kChosen) {
            EXPECT_EQ(picker.HoveredIndex(), 2);
        }
    }

    // The empty tail of the last row is no picture: a release there dismisses.
    Picker tail(95);
    for (int i = 0; i < 3; ++i) tail.ClickDownBar();
    tail.view.loop = [&] {
        int tx = 0, ty = 0;
        tail.PointAt(64, tx, ty);  // slot 64 after first 30 = index 94, the last picture
        tail.picker.OnMouseMove(tx, ty);
        EXPECT_EQ(tail.picker.HoveredIndex(), 94);
        tail.PointAt(67, tx, ty);  // index 97: beyond the last picture
        tail.picker.OnMouseMove(tx, ty);
        // The mouse over an empty cell clears the hover. It is not held at the nearest picture, as
        // it is after scrolling.
        EXPECT_EQ(tail.picker.HoveredIndex(), -1);
        tail.picker.OnLButtonUp(tx, ty);
    };
    EXPECT_EQ(tail.picker.DoModal(), CPicPopup::kDismissed);
}

TEST(PicPopup, BarsTakeTheFocusOnlyWhenTheyCanScroll) {
    Picker p(100);
    // Taken once and used after scrolling too: scrolling changes the indexes, not the place of the
    // bars.
    const SkinRect up = p.picker.UpBarRect(), down = p.picker.DownBarRect();
    p.picker.OnMouseMove(up.left + 3, up.top + 3);
    EXPECT_EQ(p.picker.FocusZone(), CPicPopup::kGrid) << "nothing above the first row";
    p.picker.OnMouseMove(down.left + 3, down.top + 3);
    EXPECT_EQ(p.picker.FocusZone(), CPicPopup::kDownBar);
    // The first visible index goes 0, 10, 20, 30. The bar keeps the focus between the presses, so
    // each Enter scrolls again instead of choosing a picture.
    for (int i = 0; i < 3; ++i) p.picker.OnKeyDown(CPicPopup::kKeyEnter);  // Enter on a bar is its click
    EXPECT_EQ(p.picker.FirstVisible(), 30);
    EXPECT_EQ(p.picker.FocusZone(), CPicPopup::kGrid) << "the last row reached";
    p.picker.OnMouseMove(up.left + 3, up.top + 3);
    EXPECT_EQ(p.picker.FocusZone(), CPicPopup::kUpBar);
    p.picker.OnLButtonUp(up.left + 3, up.top + 3);
    EXPECT_EQ(p.picker.FirstVisible(), 20);

    Picker still(60);  // no bars: a release above the grid, where a bar would be, is outside
    // Without bars the grid starts at y = 1, so y = 0 is already above it.
    still.view.loop = [&] { still.picker.OnLButtonUp(5, 0); };
    EXPECT_EQ(still.picker.DoModal(), CPicPopup::kDismissed);
}

TEST(PicPopup, KeyboardMovesScrollsAndEnds) {
    Picker p(100);
    using K = CPicPopup;
    // The state expected after the key. All steps act on one picker, so each starts where the one
    // before ended and none can be moved or dropped alone.
    struct Step {
        CPicPopup::Key key;
        int hover;
        int first;
        CPicPopup::Zone zone;
    };
    // Left and right move the hover by one picture, up and down by the ten of a row. The grid
    // scrolls only when the hover would leave it: 61 + 10 = 71 is past the last visible 69, so the
    // first index becomes 10. Moving to a bar or the hidden area changes only the zone, so the
    // same picture is hovered when the focus returns to the grid.
    const Step steps[] = {
        {K::kKeyRight, 0, 0, K::kGrid},  // nothing hovered: the first visible picture
        {K::kKeyLeft, 0, 0, K::kGrid},   // stays at the first picture
        {K::kKeyUp, 0, 0, K::kGrid},     // the first row of all: nowhere to go
        {K::kKeyDown, 10, 0, K::kGrid},
        {K::kKeyRight, 11, 0, K::kGrid},
        {K::kKeyDown, 21, 0, K::kGrid},
        {K::kKeyDown, 31, 0, K::kGrid},
        {K::kKeyDown, 41, 0, K::kGrid},
        {K::kKeyDown, 51, 0, K::kGrid},
        {K::kKeyDown, 61, 0, K::kGrid},
        {K::kKeyDown, 71, 10, K::kGrid},  // below the last visible row: scrolls
        {K::kKeyDown, 81, 20, K::kGrid},
        {K::kKeyDown, 91, 30, K::kGrid},
        {K::kKeyDown, 91, 30, K::kHidden},  // the last row of all: the hidden area below the grid
        {K::kKeyUp, 91, 30, K::kDownBar},
        {K::kKeyUp, 91, 30, K::kGrid},
        {K::kKeyRight, 92, 30, K::kGrid},
        {K::kKeyUp, 82, 30, K::kGrid},
        {K::kKeyUp, 72, 30, K::kGrid},
        {K::kKeyUp, 62, 30, K::kGrid},
        {K::kKeyUp, 52, 30, K::kGrid},
        {K::kKeyUp, 42, 30, K::kGrid},
        {K::kKeyUp, 32, 30, K::kGrid},
        {K::kKeyUp, 32, 30, K::kUpBar},     // the first visible row hands the focus to the bar
        {K::kKeyEnter, 32, 20, K::kUpBar},  // which scrolls
        {K::kKeyDown, 32, 20, K::kGrid},
        {K::kKeyLeft, 31, 20, K::kGrid},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        // Compared as a rising count, which also covers keys that change nothing, such as left at
        // the first picture.
        const int before = p.view.invalidations;
        p.picker.OnKeyDown(s.key);
        EXPECT_EQ(p.picker.HoveredIndex(), s.hover);
        EXPECT_EQ(p.picker.FirstVisible(), s.first);
        EXPECT_EQ(p.picker.FocusZone(), s.zone);
        EXPECT_GT(p.view.invalidations, before) << "every key repaints";
    }
    // Left across the first visible picture scrolls back.
    for (int k = 0; k < 11; ++k) p.picker.OnKeyDown(K::kKeyLeft);
    // The steps ended at 31, and 31 - 11 = 20 is still visible, so nothing has scrolled yet.
    EXPECT_EQ(p.picker.HoveredIndex(), 20);
    EXPECT_EQ(p.picker.FirstVisible(), 20);
    // Picture 19 ends the row above, so the grid goes back by one row.
    p.picker.OnKeyDown(K::kKeyLeft);
    EXPECT_EQ(p.picker.HoveredIndex(), 19);
    EXPECT_EQ(p.picker.FirstVisible(), 10);

    struct End {
        CPicPopup::Key key;
        bool hover;
        int result;
    };
    const End ends[] = {
        {K::kKeyEnter, true, K::kChosen},
        {K::kKeySpace, true, K::kChosen},
        {K::kKeyEscape, true, K::kDismissed},
        {K::kKeyEnter, false, K::kDismissed},  // nothing hovered: nothing to choose
    };
    for (const auto& e : ends) {
        Picker q(60);
        // A single right key hovers picture 0, which is then the one chosen.
        q.view.loop = [&] {
            if (e.hover) q.picker.OnKeyDown(K::kKeyRight);
            q.picker.OnKeyDown(e.key);
        };
        EXPECT_EQ(q.picker.DoModal(), e.result);
        if (e.result == K::kChosen) {
            EXPECT_EQ(q.picker.HoveredIndex(), 0);
        }
    }
}

// Sideways the popup is slid back into the area: 800 + 362 passes 1024, so it starts at 662. At
// the bottom it is placed above the given y instead: 600 + 218 = 818 passes 738, so it spans 382
// to 600.
TEST(PicPopup, FitsTheUsableAreaOfTheScreen) {
    struct Case {
        const char* where;
        int x, y;
        SkinRect expected;  // 60 pictures: 362 x 218
    };
    const Case cases[] = {
        {"in the middle", 300, 200, {300, 200, 662, 418}},
        {"near the right edge", 800, 200, {662, 200, 1024, 418}},
        {"near the bottom: above the button", 300, 600, {300, 382, 662, 600}},
        {"bottom right", 900, 700, {662, 482, 1024, 700}},
        {"button near the left edge", -120, 200, {0, 200, 362, 418}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Picker p(60, 24, 24, c.x, c.y);
        p.view.result = CPicPopup::kDismissed;
        p.picker.DoModal();
        EXPECT_EQ(p.view.created, c.expected);
        EXPECT_EQ(p.picker.WindowRect(), c.expected);
    }
}

TEST(PicPopup, ModalLoopDisablesTheParentAndEndsOnce) {
    Picker p(60);
    p.view.loop = [&] {
        // The parent is disabled before the loop starts, and the window is destroyed only after it
        // has ended.
        EXPECT_FALSE(p.view.parentEnabled);
        EXPECT_FALSE(p.view.destroyed);
        p.picker.OnLButtonUp(-5, -5);  // outside
        p.picker.OnActivate(false);    // the deactivation that follows is no second end
    };
    EXPECT_EQ(p.picker.DoModal(), CPicPopup::kDismissed);
    EXPECT_EQ(p.view.ended, 1);
    EXPECT_EQ(p.view.enableCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(p.view.parentActivations, 1);
    EXPECT_TRUE(p.view.destroyed);

    Picker disabled(60);
    disabled.view.parentEnabled = false;
    // An inactive popup does not hand the activation to its parent, and a parent found disabled
    // gets no enable call at all, not even on the way out.
    disabled.view.active = false;
    disabled.view.loop = [&] { disabled.picker.OnActivate(false); };
    EXPECT_EQ(disabled.picker.DoModal(), CPicPopup::kDismissed);
    EXPECT_TRUE(disabled.view.enableCalls.empty()) << "a disabled parent stays disabled";
    EXPECT_EQ(disabled.view.parentActivations, 0);

    Picker quit(60);
    // A quit request dismisses the picker, shows the box and is posted again once, so it outlives
    // the modal loop.
    quit.view.loop = [&] { quit.picker.OnQuitRequest(); };
    EXPECT_EQ(quit.picker.DoModal(), CPicPopup::kDismissed);
    EXPECT_EQ(quit.view.quitBox, "CPicPopup Quit");
    EXPECT_EQ(quit.view.quitReposts, 1);
}

TEST(PicPopup, PaintsCellsHoverAndBars) {
    Picker p(100);
    p.view.result = CPicPopup::kDismissed;
    // The third colour is that of the arrows. A value of its own lets their fills be told from the
    // grid lines and the hover frame.
    p.picker.SetColours(CPicPopup::kGridLine, CPicPopup::kHoverFrame, {10, 20, 30});
    p.picker.DoModal();
    p.picker.OnKeyDown(CPicPopup::kKeyRight);
    // The bar takes the focus while picture 0 stays hovered, so one painting shows both the hover
    // frame and the focused bar.
    p.picker.OnMouseMove(p.picker.DownBarRect().left + 2, p.picker.DownBarRect().top + 2);
    CRecordingCanvas dc;
    std::vector<std::tuple<int, int, int>> pictures;
    p.picker.Paint(dc, [&](int i, int x, int y) { pictures.emplace_back(i, x, y); });
    ASSERT_EQ(pictures.size(), 70u);
    EXPECT_EQ(pictures[0], std::make_tuple(0, 1 + 6, 21 + 6)) << "centred in the cell under the up bar";
    // Picture 11 is column 1 of row 1, one cell of 36 further each way: (43, 63).
    EXPECT_EQ(pictures[11], std::make_tuple(11, 1 + 36 + 6, 21 + 36 + 6));
    auto fills = dc.Of("fill");
    auto count = [&](SkinRgb c) {
        return std::count_if(fills.begin(), fills.end(), [&](const auto& f) { return f.colour == c; });
    };
    // The background comes first and covers the whole client area; painted later it would hide the
    // rest.
    EXPECT_EQ(fills.front().dst, (SkinRect{0, 0, 362, 294}));
    // A frame is four fills, one for each edge.
    EXPECT_EQ(count(CPicPopup::kHoverFrame), 4) << "one frame, on the hovered cell only";
    const auto hover =
        std::find_if(fills.begin(), fills.end(), [](const auto& f) { return f.colour == CPicPopup::kHoverFrame; });
    // Cell 0 starts at (1, 21) and the frame lies one pixel inside it.
    EXPECT_EQ(hover->dst.left, 2);
    EXPECT_EQ(hover->dst.top, 22);
    EXPECT_GT(count({10, 20, 30}), 0) << "the arrows";
    // The arrows are built from fills one pixel high, so counting those of height 1 counts the
    // rows of the triangles.
    const auto arrows = std::count_if(fills.begin(), fills.end(), [](const auto& f) {
        return f.colour == SkinRgb{10, 20, 30} && f.dst.Height() == 1;
    });
    EXPECT_EQ(arrows, 14) << "two triangles of seven rows";
    // The focused down bar (it can scroll) gets a frame in the grid-line colour one pixel inside.
    const SkinRect db = p.picker.DownBarRect();
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](const auto& f) {
        return f.colour == CPicPopup::kGridLine && f.dst == SkinRect{db.left + 1, db.top + 1, db.right - 1, db.top + 2};
    }));
    EXPECT_EQ(dc.Of("clip").front().dst, p.picker.GridRect());
}

TEST(PicPopup, ToolTipIsHelpThenCode) { EXPECT_EQ(CPicPopup::ToolTipText("smile", "/wx"), "smile /wx"); }

// Black replaces a colour only when all three channels are near white: one channel at 240 is
// enough to keep it.
TEST(PicPopup, ArrowColourAvoidsNearWhite) {
    EXPECT_EQ(CPicPopup::ArrowColour({0, 0, 0}), (SkinRgb{0, 0, 0}));
    EXPECT_EQ(CPicPopup::ArrowColour({241, 241, 241}), kSkinBlack);
    EXPECT_EQ(CPicPopup::ArrowColour({241, 240, 241}), (SkinRgb{241, 240, 241}));
}

TEST(PicPopup, NoPicturesAnyClickDismisses) {
    for (const auto& [x, y] : {std::pair{10, 5}, std::pair{3, 3}, std::pair{500, 500}}) {
        Picker p(0);
        // The init captures copy x and y because a lambda cannot capture structured bindings
        // directly before C++20.
        p.view.loop = [&, x = x, y = y] {
            p.picker.OnMouseMove(x, y);
            p.picker.OnKeyDown(CPicPopup::kKeyRight);
            EXPECT_EQ(p.picker.HoveredIndex(), -1);
            p.picker.OnLButtonUp(x, y);
        };
        EXPECT_EQ(p.picker.DoModal(), CPicPopup::kDismissed);
    }
}

}  // namespace
}  // namespace zq::test
