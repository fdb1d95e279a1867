/*
 * Drives the colour popup through its keyboard, mouse and activation handlers, with a fake window
 * and a recording sink in place of the real ones. The popup places itself in Create, reports
 * hovers as the selection moves, and finishes with one notice, chosen or cancelled, after which it
 * destroys its window and gives up the mouse capture. The tests check that path along with the
 * placement, the hit test and the painting. Mouse moves are in client coordinates but button
 * releases are in screen coordinates, so the popup's position matters in the release cases.
 */
#include "ui/messaging/colour_popup.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"
#include "support/recording_canvas.h"

namespace zq::test {
namespace {

class CFakeColourPopupView : public IColourPopupView {
public:
    SkinRect screen{0, 0, 1024, 768};
    int edge = 2;
    // Every move is kept, not just the last, because Create moves the window twice and both
    // rectangles are checked.
    std::vector<SkinRect> moves;
    std::vector<SkinRect> invalidated;
    bool captured = false;
    int destroyed = 0;

    SkinRect ScreenRect() const override { return screen; }
    int EdgeWidth() const override { return edge; }
    void MoveWindow(const SkinRect& r) override { moves.push_back(r); }
    void InvalidateRect(const SkinRect& r) override { invalidated.push_back(r); }
    void ToolsChanged() override {}
    bool HasCapture() const override { return captured; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void DestroyPopup() override { ++destroyed; }
};

struct Notice {
    int message;
    uint32_t colour;
    int id;
    bool operator==(const Notice&) const = default;
};

class CRecordingSink : public IColourNoticeSink {
public:
    std::vector<Notice> notices;
    void OnColourNotice(int message, uint32_t colour, int id) override { notices.push_back({message, colour, id}); }
    // Leaves out the hover notices, so a test can count how often the popup has ended however much
    // was hovered before.
    std::vector<Notice> Ends() const {
        std::vector<Notice> out;
        for (const auto& n : notices)
            if (n.message != CColourPopup::kHoverNotice) out.push_back(n);
        return out;
    }
};

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0x0000FF;  // 255,0,0 is index 16
constexpr uint32_t kOdd = 0x123456;  // not in the table

// The view and the sink are declared before the popup because members are built in that order and
// the popup's initialiser uses both.
struct Popup {
    CFakeColourPopupView view;
    CRecordingSink sink;
    CColourPopup popup{view, &sink};
    explicit Popup(uint32_t initial = kRed, int x = 100, int y = 100) {
        popup.Create(x, y, initial);
        popup.SetNoticeId(1);
    }
    // Client point in the middle of cell `index`.
    void Hover(int index) {
        const SkinRect c = popup.CellRect(index);
        popup.OnMouseMove(c.left + c.Width() / 2, c.top + c.Height() / 2);
    }
};

TEST(ColourPopup, TableLayoutAndNames) {
    EXPECT_EQ(CColourPopup::kRows, 5);
    EXPECT_EQ(CColourPopup::TableColour(0), (SkinRgb{0, 0, 0}));
    EXPECT_EQ(CColourPopup::TableColour(9), (SkinRgb{255, 104, 32}));
    EXPECT_EQ(CColourPopup::TableColour(21), (SkinRgb{125, 158, 192}));
    EXPECT_EQ(CColourPopup::TableColour(39), (SkinRgb{255, 255, 255}));
    EXPECT_EQ(CColourPopup::IndexOfColour(kRed), 16);
    EXPECT_EQ(CColourPopup::IndexOfColour(kOdd), -1);
    // 32, 104 and 255 are 0x20, 0x68 and 0xFF, with blue in the highest of the three bytes.
    EXPECT_EQ(ColourValue({255, 104, 32}), 0x2068FFu) << "red in the low byte";

    Popup p;
    const auto& tools = p.popup.ToolTip().Tools();
    // One tool per cell, 8 columns by 5 rows. The first carries a text and the rest are registered
    // with an empty one.
    ASSERT_EQ(tools.size(), 40u);
    EXPECT_EQ(tools[0].text, Utf8ToGbk("黑色"));
    EXPECT_EQ(tools[0].rect, p.popup.CellRect(0));
    for (size_t i = 1; i < tools.size(); ++i) EXPECT_TRUE(tools[i].text.empty()) << i;
}

TEST(ColourPopup, LayoutFitsTheScreenWithTheAboveGap) {
    struct Case {
        const char* where;
        int x, y;
        SkinRect expected;  // 8 x 18 + 4 = 148 wide, 5 x 18 + 4 = 94 high
    };
    // Too far right, the popup is pushed back to 1024 - 148 = 876. Too low, it moves above
    // instead: 700 + 94 passes 768, so the top becomes 700 - 94 - 25 = 581. At 674 the bottom is
    // exactly 768, which still fits. The two corrections are independent, as the last case shows.
    const Case cases[] = {
        {"in the middle", 100, 100, {100, 100, 248, 194}},
        {"right edge", 1000, 100, {876, 100, 1024, 194}},
        {"left of the screen", -30, 100, {0, 100, 148, 194}},
        {"bottom: above the box by its height and 25", 100, 700, {100, 581, 248, 675}},
        {"exactly at the bottom", 100, 674, {100, 674, 248, 768}},
        {"bottom right", 1000, 760, {876, 641, 1024, 735}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Popup p(kRed, c.x, c.y);
        ASSERT_EQ(p.view.moves.size(), 2u);
        EXPECT_EQ(p.view.moves[0], (SkinRect{c.x, c.y, c.x + 100, c.y + 100})) << "created 100 x 100 first";
        EXPECT_EQ(p.view.moves[1], c.expected);
        EXPECT_EQ(p.popup.WindowRect(), c.expected);
        EXPECT_TRUE(p.view.captured);
    }
    // A wide edge makes the box grow: at least 2 x margin + 7.
    CFakeColourPopupView view;
    // 2 x 6 + 7 = 19 exceeds the usual 18, while an edge of 2 asks for just 11 and leaves 18 in
    // place. The edges add 12 to both width and height. No sink is attached here, and Create must
    // cope with that.
    view.edge = 6;
    CColourPopup wide(view, nullptr);
    wide.Create(0, 0, kRed);
    EXPECT_EQ(wide.BoxSize(), 19);
    EXPECT_EQ(wide.WindowRect(), (SkinRect{0, 0, 8 * 19 + 12, 5 * 19 + 12}));
}

TEST(ColourPopup, KeyboardWalkWraps) {
    using K = CColourPopup;
    struct Case {
        int from;  // -1: nothing hovered
        CColourPopup::Key key;
        int to;
    };
    // Left and Right move by 1, Up and Down by a row of 8. A step past either end does not stay in
    // its column: 33 + 8 = 41 goes to 0, and 5 - 8 goes to 39. With nothing hovered, Down and
    // Right start at the first cell, Up and Left at the last.
    const Case cases[] = {
        {-1, K::kKeyDown, 0}, {-1, K::kKeyRight, 0}, {-1, K::kKeyUp, 39}, {-1, K::kKeyLeft, 39}, {39, K::kKeyRight, 0},
        {0, K::kKeyLeft, 39}, {7, K::kKeyRight, 8},  {8, K::kKeyLeft, 7}, {5, K::kKeyDown, 13},  {13, K::kKeyUp, 5},
        {33, K::kKeyDown, 0}, {32, K::kKeyDown, 0},  {5, K::kKeyUp, 39},  {0, K::kKeyUp, 39},    {38, K::kKeyRight, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " key " << c.key);
        Popup p(kOdd);
        if (c.from >= 0) p.Hover(c.from);
        ASSERT_EQ(p.popup.HoveredIndex(), c.from);
        // Hover() has already sent a notice of its own; clearing it leaves just the one caused by
        // the key.
        p.sink.notices.clear();
        EXPECT_TRUE(p.popup.OnKeyDown(c.key));
        EXPECT_EQ(p.popup.HoveredIndex(), c.to);
        EXPECT_EQ(p.popup.CurrentColour(), ColourValue(CColourPopup::TableColour(c.to)));
        ASSERT_EQ(p.sink.notices.size(), 1u);
        // Hover notices carry id 0 even though the popup was given id 1, which the ending notices
        // do carry.
        EXPECT_EQ(p.sink.notices[0], (Notice{CColourPopup::kHoverNotice, p.popup.CurrentColour(), 0}));
    }
    Popup other;
    EXPECT_FALSE(other.popup.OnKeyDown(K::kKeyOther)) << "left to the default handling";
}

TEST(ColourPopup, EndingNotices) {
    using K = CColourPopup;
    const uint32_t hovered = ColourValue(CColourPopup::TableColour(9));
    struct Case {
        const char* what;
        std::function<void(Popup&)> act;
        Notice expected;
    };
    // The window covers 100,100 to 248,194 on the screen, with the right and bottom edges outside.
    // The position of a release decides only between choosing and cancelling; the colour comes
    // from the last hover, or is the initial one if there was none.
    const Case cases[] = {
        {"Enter after a hover picks it",
         [](Popup& p) {
             p.Hover(9);
             p.popup.OnKeyDown(K::kKeyEnter);
         },
         {K::kChosenNotice, hovered, 1}},
        {"Space with nothing hovered keeps the initial colour",
         [](Popup& p) { p.popup.OnKeyDown(K::kKeySpace); },
         {K::kChosenNotice, kRed, 1}},
        {"Escape restores the initial colour",
         [](Popup& p) {
             p.Hover(9);
             p.popup.OnKeyDown(K::kKeyEscape);
         },
         {K::kCancelNotice, kRed, 1}},
        {"a release inside the window picks the hovered colour",
         [](Popup& p) {
             p.Hover(9);
             // This is client point 50,50, which lies over cell 18, yet the hovered cell 9 is what
             // gets chosen.
             p.popup.OnLButtonUp(150, 150);
         },
         {K::kChosenNotice, hovered, 1}},
        {"a release in the right margin picks the last hovered colour",
         [](Popup& p) {
             p.Hover(9);
             p.popup.OnMouseMove(147, 40);  // right margin: no cell, the hover stays
             p.popup.OnLButtonUp(100 + 147, 100 + 40);
         },
         {K::kChosenNotice, hovered, 1}},
        {"a release inside with nothing hovered keeps the initial colour",
         [](Popup& p) { p.popup.OnLButtonUp(101, 193); },
         {K::kChosenNotice, kRed, 1}},
        {"a release outside cancels",
         [](Popup& p) {
             p.Hover(9);
             p.popup.OnLButtonUp(99, 150);
         },
         {K::kCancelNotice, kRed, 1}},
        {"another application cancels",
         [](Popup& p) {
             p.Hover(9);
             p.popup.OnActivateApp(false);
         },
         {K::kCancelNotice, kRed, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Popup p(kRed);
        c.act(p);
        ASSERT_EQ(p.sink.Ends().size(), 1u);
        EXPECT_EQ(p.sink.Ends()[0], c.expected);
        EXPECT_EQ(p.view.destroyed, 1);
        EXPECT_FALSE(p.view.captured);
        // Whatever comes after the end is no second notice.
        p.popup.OnActivateApp(false);
        p.popup.OnKeyDown(K::kKeyEscape);
        p.popup.OnLButtonUp(0, 0);
        EXPECT_EQ(p.sink.Ends().size(), 1u);
        EXPECT_EQ(p.view.destroyed, 1);
    }
}

TEST(ColourPopup, MouseHitTestCountsTheLeftAndTopMarginsAsFirstCells) {
    struct Case {
        int x, y;
        int hover;
    };
    // Column and row are (x - 2) / 18 and (y - 2) / 18, and C++ division drops the fraction toward
    // zero. So x = -10 gives -12 / 18 = 0 and still hits column 0, while x = -19 gives -21 / 18 =
    // -1 and misses. On the right, 145 gives 7 and 146 gives 8, one column too many.
    const Case cases[] = {
        {0, 0, 0},     {1, 1, 0},     {2, 2, 0},   {19, 2, 0},  {20, 2, 1},
        {145, 2, 7},   {146, 2, -1},  {2, 91, 32}, {2, 92, -1}, {-10, 40, 16},  // truncation toward zero
        {-19, 40, -1}, {145, 91, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        Popup p(kOdd);
        p.popup.OnMouseMove(c.x, c.y);
        EXPECT_EQ(p.popup.HoveredIndex(), c.hover);
        EXPECT_EQ(p.sink.notices.size(), c.hover >= 0 ? 1u : 0u);
    }
    Popup p(kOdd);
    p.Hover(3);
    p.view.invalidated.clear();
    p.Hover(3);
    EXPECT_TRUE(p.view.invalidated.empty()) << "the same cell again changes nothing";
    p.Hover(4);
    // The old cell comes first, to lose its frame, then the new one, to gain it.
    EXPECT_EQ(p.view.invalidated, (std::vector<SkinRect>{p.popup.CellRect(3), p.popup.CellRect(4)}));
}

TEST(ColourPopup, PaintFramesTheHoveredAndChosenCells) {
    const SkinRgb cyan = CColourPopup::kFrameColour;
    // Paints into a fresh canvas and assigns each frame-coloured fill to the cell that fully
    // contains it. The frame around the whole client area lies in no single cell, so it does not
    // count.
    auto cyanCells = [&](const CColourPopup& popup) {
        CRecordingCanvas dc;
        popup.Paint(dc, {});
        std::set<int> framed;
        for (const auto& f : dc.Of("fill")) {
            if (!(f.colour == cyan)) continue;
            for (int i = 0; i < CColourPopup::kColourCount; ++i)
                if (f.dst.left >= popup.CellRect(i).left && f.dst.right <= popup.CellRect(i).right &&
                    f.dst.top >= popup.CellRect(i).top && f.dst.bottom <= popup.CellRect(i).bottom)
                    framed.insert(i);
        }
        return framed;
    };
    Popup odd(kOdd);
    EXPECT_EQ(odd.popup.ChosenIndex(), -1);
    EXPECT_TRUE(cyanCells(odd.popup).empty()) << "a colour outside the table frames no cell";
    Popup red(kRed);
    EXPECT_EQ(red.popup.ChosenIndex(), 16);
    EXPECT_EQ(cyanCells(red.popup), (std::set<int>{16}));
    red.Hover(2);
    // The hovered cell and the chosen one are framed together; hovering does not take the frame
    // from the initial colour.
    EXPECT_EQ(cyanCells(red.popup), (std::set<int>{2, 16}));

    CRecordingCanvas dc;
    CColourPopup::SystemColours colours{{200, 200, 200}, {128, 128, 128}};
    red.popup.Paint(dc, colours);
    const auto fills = dc.Of("fill");
    EXPECT_EQ(fills.front().dst, (SkinRect{0, 0, 148, 94}));
    EXPECT_EQ(fills.front().colour, colours.buttonFace);
    // Cell 9: white, then the swatch shrunk by margin + 1 in its colour, outlined in the shadow colour.
    const SkinRect cell = red.popup.CellRect(9);
    const SkinRect swatch{cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3};
    auto has = [&](const SkinRect& r, SkinRgb c) {
        return std::any_of(fills.begin(), fills.end(), [&](const auto& f) { return f.dst == r && f.colour == c; });
    };
    EXPECT_TRUE(has(cell, kSkinWhite));
    EXPECT_TRUE(has(swatch, CColourPopup::TableColour(9)));
    // Outlines are drawn as fills one pixel thick; the top side stands for the rest.
    EXPECT_TRUE(has({swatch.left, swatch.top, swatch.right, swatch.top + 1}, colours.buttonShadow));
    EXPECT_TRUE(has({0, 0, 148, 1}, cyan)) << "the frame around the client area";
}

// On Windows a popup learns of clicks outside its own window through the mouse capture. Without
// taking it back, a release elsewhere would no longer reach the popup and cancel it.
TEST(ColourPopup, TakesTheCaptureBackAfterLosingTheFocus) {
    Popup p;
    p.popup.OnKillFocus();
    EXPECT_FALSE(p.view.captured);
    p.popup.OnPreTranslate();
    EXPECT_TRUE(p.view.captured);
}

}  // namespace
}  // namespace zq::test
