/*
 * Checks the owner-drawn menus of CVEXMenu from measuring to painting. UpdateMenu measures the
 * items through IMenuTextMetrics and packs the sizes into each item's itemData, MeasureItem turns
 * that number back into a width and height, and DrawItem paints one item into a given rectangle.
 * Metrics of fixed width make the sums predictable, and a recording canvas keeps the paint calls
 * so that rectangles, colours and order can be compared. Mnemonic lookup, colour adjustment, the
 * pop-up's border and its shadow are checked as plain functions.
 */
#include "ui/shell/owner_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/recording_canvas.h"

namespace zq {
namespace {

using test::CRecordingCanvas;

// Every byte 6 pixels wide (7 in bold), text 12 pixels high: widths are easy to tell apart.
class CFixedMetrics : public IMenuTextMetrics {
public:
    int height = 12;
    int TextHeight() const override { return height; }
    // Counts bytes, not characters, so a double-byte GBK character is 12 pixels wide, or 14 in
    // bold.
    int TextWidth(const std::string& gbk, bool bold) const override {
        return static_cast<int>(gbk.size()) * (bold ? 7 : 6);
    }
};

// The text may hold "&" marks and a tab before the shortcut; the other fields keep their defaults
// until a test sets them.
OwnerMenuItem Item(int id, const std::string& text) {
    OwnerMenuItem item;
    item.id = id;
    item.text = text;
    return item;
}

OwnerMenuItem Separator() {
    OwnerMenuItem item;
    item.separator = true;
    return item;
}

// The height takes bits 0 to 7, the shortcut width bits 8 to 15 and the text width the 16 bits
// above.
TEST(OwnerMenuPacking, FieldsAndClamping) {
    const uint32_t data = CVEXMenu::PackItemData(20, 42, 300);
    EXPECT_EQ(data, 20u | (42u << 8) | (300u << 16));
    EXPECT_EQ(CVEXMenu::ItemHeight(data), 20);
    EXPECT_EQ(CVEXMenu::WidestShortcut(data), 42);
    EXPECT_EQ(CVEXMenu::WidestText(data), 300);
    // A shortcut wider than the 8-bit field is clamped, not carried into the text width.
    const uint32_t wide = CVEXMenu::PackItemData(20, 400, 100);
    // 400 is 0x190: unclamped, its top bit would land on bit 16 and turn the text width 100 into
    // 101.
    EXPECT_EQ(CVEXMenu::WidestShortcut(wide), 255);
    EXPECT_EQ(CVEXMenu::WidestText(wide), 100);
    EXPECT_EQ(CVEXMenu::ItemHeight(wide), 20);
}

// The cases fit an item height of text height + 6 but at least 20, and a separator height of half
// the text height, rounded down, + 2: 15 gives 21 and 7 + 2 = 9.
TEST(OwnerMenuPacking, HeightsFromTheFont) {
    struct Case { int textHeight, item, separator; };
    const Case cases[] = {{12, 20, 8}, {14, 20, 9}, {15, 21, 9}, {16, 22, 10}, {20, 26, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textHeight);
        EXPECT_EQ(CVEXMenu::ItemHeightFor(c.textHeight), c.item);
        EXPECT_EQ(CVEXMenu::SeparatorHeightFor(c.textHeight), c.separator);
    }
}

TEST(OwnerMenuPacking, ItemsOfOnePopupShareTheWidestTextAndShortcut) {
    CFixedMetrics metrics;
    std::vector<OwnerMenuItem> items = {Item(1, "&Open\tCtrl+O"), Item(2, "Save &As"), Separator(),
                                        Item(3, "E&xit"), Item(4, "A&&B\tF1")};
    items[3].isDefault = true;  // measured bold: 4 bytes * 7 = 28, narrower than "Save As"
    // The first flag says whether this is a menu bar, the last whether the owner-drawn look is on.
    // Widths are taken without the "&" marks: "Open" is 24, "Save As" 42, "A&B" 18.
    CVEXMenu::UpdateMenu(items, false, metrics, true);

    const uint32_t expected = CVEXMenu::PackItemData(20, 6 * 6 /* "Ctrl+O" */, 7 * 6 /* "Save As" */);
    for (std::size_t i : {0u, 1u, 3u, 4u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].itemData, expected);
        int w = 0, h = 0;
        CVEXMenu::MeasureItem(items[i].itemData, w, h);
        // Text, shortcut and a fixed 26 add up to 104. Every item of the popup reports the same
        // width, so the shortcuts line up.
        EXPECT_EQ(w, 42 + 36 + 26);
        EXPECT_EQ(h, 20);
    }
    EXPECT_EQ(items[2].itemData, 8u);  // the separator carries its height only

    // The default item in bold can be the widest one.
    items[3].text = "E&xit now";  // 8 bytes: 56 bold, 48 plain
    // The sizes are stored, not computed on demand, so a changed text needs another UpdateMenu
    // before it counts.
    CVEXMenu::UpdateMenu(items, false, metrics, true);
    EXPECT_EQ(CVEXMenu::WidestText(items[0].itemData), 56);

    // Without the look nothing is touched.
    std::vector<OwnerMenuItem> off = {Item(1, "&Open")};
    CVEXMenu::UpdateMenu(off, false, metrics, false);
    EXPECT_EQ(off[0].itemData, 0u);
}

// Bar items share no widest text: each packs its own width, with height and shortcut width 0.
// "File" is 4 * 6 = 24 and "Help me" 7 * 6 = 42.
TEST(OwnerMenuPacking, MenuBarItemsKeepTheirOwnTextWidth) {
    CFixedMetrics metrics;
    std::vector<OwnerMenuItem> bar = {Item(1, "&File"), Item(2, "&Help me")};
    CVEXMenu::UpdateMenu(bar, true, metrics, true);
    EXPECT_EQ(bar[0].itemData, 24u << 16);
    EXPECT_EQ(bar[1].itemData, 42u << 16);
    // The height starts at -1 so that the 0 expected below must have been written by MeasureItem.
    int w = 0, h = -1;
    CVEXMenu::MeasureItem(bar[1].itemData, w, h);
    // A bar item adds only 4 to its text width, not the 26 of a popup item.
    EXPECT_EQ(w, 46);
    EXPECT_EQ(h, 0);
}

// A single "&" is removed and marks the next character, while a doubled one becomes a literal "&".
// With several marks the last one counts: "&a&b" shows "ab" with position 1. The position refers
// to the shown text, not to the source, and is -1 without a mnemonic; a mark at the very end is
// dropped.
TEST(OwnerMenuText, MarksStrippedAndMnemonicPosition) {
    struct Case { const char* text; const char* shown; int mnemonicAt; };
    const Case cases[] = {
        {"&Open", "Open", 0},  {"Save &As", "Save As", 5}, {"A&&B", "A&B", -1}, {"&&&C", "&C", 1},
        {"Tail&", "Tail", -1}, {"&a&b", "ab", 1},          {"", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at a value that is no valid result, so the -1 cases also prove that the position
        // is written.
        int at = -2;
        EXPECT_EQ(CVEXMenu::StripMarks(c.text, &at), c.shown);
        EXPECT_EQ(at, c.mnemonicAt);
    }
    std::string label, shortcut;
    // The split is at the tab, which belongs to neither part; the label keeps its marks.
    CVEXMenu::SplitText("&Copy\tCtrl+C", label, shortcut);
    EXPECT_EQ(label, "&Copy");
    EXPECT_EQ(shortcut, "Ctrl+C");
}

// The answer holds 2 in its high word, for execute, and the item's position in its low word; no
// match gives 0. The position is the index in the list, not the item's id, and separators count:
// "&Copy" has index 2.
TEST(OwnerMenuChar, FirstMatchingMnemonicExecutes) {
    // The two bytes after the mark count as one character with the lead byte high, which is the
    // 0xB6FE typed in the cases below.
    const std::string gbkItem = "\xb5\xda&\xb6\xfe";  // "第&二": a double-byte mnemonic
    const std::vector<OwnerMenuItem> items = {Item(1, "A&&B"), Separator(), Item(2, "&Copy"), Item(3, "&Cut"),
                                              Item(4, "&&D&e"), Item(5, "x&&y"), Item(6, gbkItem)};
    struct Case { unsigned character; unsigned flags; uint32_t expected; };
    const Case cases[] = {
        {'c', CVEXMenu::kMenuCharPopup, (2u << 16) | 2},  // first of two matches, lower case typed
        {'C', 0, (2u << 16) | 2},                         // flags 0 count as a pop-up
        {'b', CVEXMenu::kMenuCharPopup, 0},               // "&&" is a literal "&", not a mark
        {'y', CVEXMenu::kMenuCharPopup, 0},
        {'d', CVEXMenu::kMenuCharPopup, 0},
        {'E', CVEXMenu::kMenuCharPopup, (2u << 16) | 4},  // the single "&" after a doubled one
        {'z', CVEXMenu::kMenuCharPopup, 0},               // no match
        {0xB6FE, CVEXMenu::kMenuCharPopup, (2u << 16) | 6},
        {'c', CVEXMenu::kMenuCharPopup | CVEXMenu::kMenuCharSysMenu, 0},  // the system menu keeps its own
        {'c', 0x0001, 0},                                                 // not a pop-up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(CVEXMenu::MenuChar(items, c.character, c.flags), c.expected);
    }
}

TEST(OwnerMenuColour, HlsAdjustment) {
    const SkinRgb samples[] = {{252, 172, 77}, {236, 233, 216}, {10, 200, 30}, {0, 0, 0}, {255, 255, 255}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.r);
        const SkinRgb same = CVEXMenu::HlsTransform(s, 0, 0);
        // Even a zero adjustment is allowed a difference of 6, summed over the three channels,
        // which leaves room for rounding.
        EXPECT_LE(std::abs(same.r - s.r) + std::abs(same.g - s.g) + std::abs(same.b - s.b), 6);
        // A lightness change of 100 either way must reach pure white or black from any of the
        // samples.
        EXPECT_EQ(CVEXMenu::HlsTransform(s, 100, 0), kSkinWhite);
        EXPECT_EQ(CVEXMenu::HlsTransform(s, -100, 0), kSkinBlack);
    }
    // Greys stay grey when lightened.
    const SkinRgb grey = CVEXMenu::HlsTransform({128, 128, 128}, 50, 0);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_GT(grey.r, 180);

    // The selection fill: the orange much lighter and paler, still orange.
    const SkinRgb fill = CVEXMenu::SelectionFill();
    EXPECT_NEAR(fill.r, 239, 2);
    EXPECT_NEAR(fill.g, 228, 2);
    EXPECT_NEAR(fill.b, 215, 2);
    const SkinRgb line = CVEXMenu::SeparatorColour();
    // The separator must be darker in sum than the orange, 501, while red stays above green and
    // green above blue.
    EXPECT_LT(line.r + line.g + line.b, 252 + 172 + 77);
    EXPECT_GT(line.r, line.g);
    EXPECT_GT(line.g, line.b);
}

// Draws a single item and keeps the result for inspection. The rectangle starts away from the
// origin, so a position computed without its left or top shows up as a wrong coordinate.
struct Drawn {
    CRecordingCanvas dc;
    CFixedMetrics metrics;
    CSkinFont font;
    SkinRect rect{3, 23, 123, 43};  // the second item of a menu, 120 wide and 20 high
    void Draw(const OwnerMenuItem& item, OwnerMenuItemState state = {}) {
        // Without clearing, the calls of an earlier Draw would be counted in the next check.
        dc.Clear();
        CVEXMenu::DrawItem(dc, rect, item, state, metrics, font);
    }
    // Text is recorded under another operation, so asking for the text colour here finds
    // underlines and marks but not the letters.
    std::vector<CRecordingCanvas::Call> FillsOf(SkinRgb colour) const {
        std::vector<CRecordingCanvas::Call> out;
        for (const auto& c : dc.Of("fill"))
            if (c.colour == colour) out.push_back(c);
        return out;
    }
};

TEST(OwnerMenuDraw, NormalItemTextColoursAndBoldDefault) {
    Drawn d;
    OwnerMenuItem item = Item(7, "&Open\tCtrl+O");
    d.Draw(item);
    // The background fill has to come first and cover the whole rectangle, or it would paint over
    // the rest of the item.
    ASSERT_FALSE(d.dc.Calls().empty());
    EXPECT_EQ(d.dc.Calls()[0].op, "fill");
    EXPECT_EQ(d.dc.Calls()[0].dst, d.rect);
    EXPECT_EQ(d.dc.Calls()[0].colour, CVEXMenu::kItemBack);
    auto texts = d.dc.Of("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Open");
    EXPECT_EQ(texts[0].colour, CVEXMenu::kText);
    EXPECT_FALSE(texts[0].bold);
    EXPECT_EQ(texts[0].dst.left, d.rect.left + CVEXMenu::kIconColumn + 2);
    EXPECT_EQ(texts[0].dst.top, d.rect.top + 4);  // (20 - 12) / 2
    EXPECT_EQ(texts[1].text, "Ctrl+O");
    EXPECT_EQ(texts[1].dst.left, d.rect.right - 4 - 36);  // right-aligned 4 from the edge
    // The mnemonic underline under "O".
    auto underline = d.FillsOf(CVEXMenu::kText);
    ASSERT_EQ(underline.size(), 1u);
    // The text starts at 3 + 20 + 2 = 25 and "O" is 6 wide, so the line ends at 31. The text spans
    // rows 27 to 39, and the underline takes its last row, 38.
    EXPECT_EQ(underline[0].dst, (SkinRect{25, 38, 31, 39}));
    // No selection colours on an item that is not hot.
    EXPECT_TRUE(d.FillsOf(CVEXMenu::kSelectFrame).empty());

    OwnerMenuItemState noCues;
    noCues.hideAccel = true;
    d.Draw(item, noCues);
    EXPECT_TRUE(d.FillsOf(CVEXMenu::kText).empty());

    item.isDefault = true;
    item.disabled = true;
    d.Draw(item);
    texts = d.dc.Of("text");
    ASSERT_EQ(texts.size(), 2u);
    // Bold applies to the label of the default item only; its shortcut stays plain.
    EXPECT_TRUE(texts[0].bold);
    EXPECT_FALSE(texts[1].bold);
    EXPECT_EQ(texts[0].colour, CVEXMenu::kGreyText);
}

TEST(OwnerMenuDraw, SelectionFrameAndFill) {
    Drawn d;
    OwnerMenuItemState hot;
    hot.selected = true;
    OwnerMenuItem item = Item(7, "Open");
    d.Draw(item, hot);
    auto fills = d.FillsOf(CVEXMenu::SelectionFill());
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].dst, d.rect);
    // A one-pixel frame: the four edges of the item rectangle.
    auto frame = d.FillsOf(CVEXMenu::kSelectFrame);
    ASSERT_EQ(frame.size(), 4u);
    // The horizontal edges take the full width and the vertical ones run from 24 to 42 between
    // them, so no corner pixel is painted twice.
    EXPECT_EQ(frame[0].dst, (SkinRect{3, 23, 123, 24}));
    EXPECT_EQ(frame[1].dst, (SkinRect{3, 42, 123, 43}));
    EXPECT_EQ(frame[2].dst, (SkinRect{3, 24, 4, 42}));
    EXPECT_EQ(frame[3].dst, (SkinRect{122, 24, 123, 42}));
    // Drawn after the background, before the text.
    std::size_t frameAt = 0, textAt = 0;
    // Index 0 can stand for "not found yet" because the first call is the background fill.
    for (std::size_t i = 0; i < d.dc.Calls().size(); ++i) {
        if (d.dc.Calls()[i].colour == CVEXMenu::kSelectFrame && !frameAt) frameAt = i;
        if (d.dc.Calls()[i].op == "text") textAt = i;
    }
    EXPECT_GT(frameAt, 0u);
    EXPECT_GT(textAt, frameAt);

    item.disabled = true;
    d.Draw(item, hot);
    EXPECT_TRUE(d.FillsOf(CVEXMenu::SelectionFill()).empty());
    // A disabled item still shows the frame when hot, but its fill comes from the button face
    // instead of the orange.
    EXPECT_EQ(d.FillsOf(CVEXMenu::HlsTransform(OwnerMenuColours{}.buttonFace, 73, 0)).size(), 1u);
    EXPECT_EQ(d.FillsOf(CVEXMenu::kSelectFrame).size(), 4u);

    // A hot separator shows no selection.
    d.Draw(Separator(), hot);
    EXPECT_TRUE(d.FillsOf(CVEXMenu::kSelectFrame).empty());
    auto line = d.FillsOf(CVEXMenu::SeparatorColour());
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].dst.Height(), 1);
    // The line lies in the middle of the item: 23 + 20 / 2 = 33.
    EXPECT_EQ(line[0].dst.top, 33);
    EXPECT_TRUE(d.dc.Of("text").empty());
}

TEST(OwnerMenuDraw, MarksAndIconsInTheIconColumn) {
    Drawn d;
    d.dc.AddBitmap(300, 16, 16);
    // Counts the fills of a colour that lie wholly between x = 3 and 23. The label "Open" has no
    // mnemonic, so no underline can add to the count.
    auto inColumn = [&](SkinRgb colour) {
        int n = 0;
        for (const auto& c : d.FillsOf(colour))
            if (c.dst.left >= d.rect.left && c.dst.right <= d.rect.left + CVEXMenu::kIconColumn) ++n;
        return n;
    };
    OwnerMenuItem item = Item(7, "Open");
    item.icon = 300;
    d.Draw(item);
    EXPECT_EQ(inColumn(CVEXMenu::kText), 0);
    auto blits = d.dc.Of("blit", 300);
    ASSERT_EQ(blits.size(), 1u);
    // The 16-pixel icon is centred in the 20 by 20 square: 3 + 2 = 5 and 23 + 2 = 25.
    EXPECT_EQ(blits[0].dst, (SkinRect{5, 25, 21, 41}));

    item.mark = OwnerMenuMark::kCheck;
    d.Draw(item);
    EXPECT_EQ(inColumn(CVEXMenu::kText), 7);  // the tick's seven columns
    EXPECT_TRUE(d.dc.Of("blit").empty());     // the mark takes the icon's place

    item.mark = OwnerMenuMark::kRadio;
    item.disabled = true;
    d.Draw(item);
    EXPECT_EQ(inColumn(CVEXMenu::kGreyText), 6);  // the dot's six rows
}

// A bar item is centred in its rectangle by the canvas, hence "textin" with a flag instead of a
// computed position. The four dark fills are the edges of its frame.
TEST(OwnerMenuDraw, MenuBarItem) {
    Drawn d;
    const OwnerMenuColours colours;
    OwnerMenuItemState bar;
    bar.menuBar = true;
    bar.selected = true;
    CVEXMenu::DrawItem(d.dc, d.rect, Item(1, "&File"), bar, d.metrics, d.font, colours);
    EXPECT_EQ(d.FillsOf(CVEXMenu::HlsTransform(colours.buttonFace, 20, 0)).size(), 1u);
    EXPECT_EQ(d.FillsOf(colours.darkShadow).size(), 4u);
    auto text = d.dc.Of("textin");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].text, "File");
    EXPECT_EQ(text[0].colour, colours.menuText);
    EXPECT_EQ(text[0].flags, unsigned{ISkinCanvas::kCentreSingleLine});
}

TEST(OwnerMenuFrame, BorderAndShadow) {
    CRecordingCanvas dc;
    const OwnerMenuColours colours;
    CVEXMenu::DrawBorder(dc, {0, 0, 100, 50}, false, colours);
    auto fills = dc.Of("fill");
    // Three nested rings of four one-pixel edges, each ring one pixel further in: fills 0 to 3, 4
    // to 7 and 8 to 11. The outer ring is dark, the inner ones light.
    ASSERT_EQ(fills.size(), 12u);
    EXPECT_EQ(fills[0].dst, (SkinRect{0, 0, 100, 1}));
    EXPECT_EQ(fills[0].colour, colours.darkShadow);
    const SkinRgb inner = CVEXMenu::HlsTransform(colours.buttonFace, 75, 0);
    EXPECT_EQ(fills[4].dst, (SkinRect{1, 1, 99, 2}));
    EXPECT_EQ(fills[4].colour, inner);
    EXPECT_EQ(fills[8].dst, (SkinRect{2, 2, 98, 3}));
    EXPECT_EQ(fills[11].colour, inner);

    dc.Clear();
    CVEXMenu::DrawBorder(dc, {0, 0, 100, 50}, true, colours);
    EXPECT_EQ(dc.Of("fill")[0].colour, CVEXMenu::kPrintFrame);
    EXPECT_EQ(dc.Of("fill")[4].colour, kSkinWhite);

    struct Case { int x, y, depth; };
    const Case cases[] = {
        {99, 20, -1}, {100, 20, 3}, {103, 20, 0}, {104, 20, -1},  // right band, inner edge darkest
        {100, 3, -1}, {100, 4, 3},                                // starts below the top corner
        {50, 50, 3},  {50, 53, 0},  {3, 51, -1},  {4, 51, 2},     // bottom band
        {100, 50, 3}, {103, 53, 0}, {101, 52, 1},                 // the corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The shadow is a band 4 pixels wide outside the right and bottom edges, and -1 means no
        // shadow. The depth falls from 3 at the edge to 0; in the corner the larger distance
        // decides: (101, 52) is 1 and 2 away, so 3 - 2 = 1.
        EXPECT_EQ(CVEXMenu::ShadowDepth(c.x, c.y, 100, 50), c.depth);
    }
    // Depth 0 keeps 93 percent of each channel and depth 3 keeps 78 percent: 200 becomes 186 or
    // 156.
    EXPECT_EQ(CVEXMenu::ShadowPixel({200, 100, 0}, 0), (SkinRgb{186, 93, 0}));
    EXPECT_EQ(CVEXMenu::ShadowPixel({200, 100, 0}, 3), (SkinRgb{156, 78, 0}));
}

}  // namespace
}  // namespace zq
