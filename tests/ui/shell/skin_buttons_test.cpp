/*
 * Tests the skinned buttons, the edit, the list box and the tool tip without a real window. A
 * button is attached to a fake view, receives mouse and focus events by direct calls, and changes
 * the view's capture, size and click count, which are then compared. Drawing goes to a recording
 * canvas that knows only the pictures a test has added, so missing pictures can be tried too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/recording_canvas.h"
#include "ui/shell/page_list_box.h"
#include "ui/shell/skin_edit.h"
#include "ui/shell/skin_image_button.h"
#include "ui/shell/skin_small_button.h"
#include "ui/shell/skin_text_button.h"
#include "ui/shell/skin_tool_tip.h"

namespace zq {
namespace {

using test::CRecordingCanvas;

// Keeps the state a real window would keep. It sends no events back: releasing the capture here
// does not call OnCaptureChanged, so a test has to do that itself.
class CFakeButtonView : public ISkinButtonView {
public:
    bool captured = false;
    int repaints = 0;
    int clicks = 0;
    int width = 0, height = 0;
    std::string text;
    std::vector<std::pair<std::string, ToolTipDelays>> toolTips;

    bool HasCapture() const override { return captured; }
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    void Invalidate() override { ++repaints; }
    void Resize(int w, int h) override { width = w, height = h; }
    void SendClickToParent() override { ++clicks; }
    // Appends instead of replacing, so a test can count how often a tip was created and compare
    // the delays of different buttons.
    void SetToolTip(const std::string& t, const ToolTipDelays& d) override { toolTips.push_back({t, d}); }
    std::string WindowText() const override { return text; }
    void OnPresenterDestroyed() override {}
};

TEST(SkinButtons, TextOffsetsByByteLength) {
    struct Case {
        size_t bytes;
        int textX, textY, smallX, smallY;
    };
    // The offset is looked up by length in bytes, and a GBK Chinese character takes two. Lengths
    // outside the table, here 0 and 10, get x = 0, with y = 9 for the text button and y = 0 for
    // the small one.
    const Case cases[] = {
        {2, 28, 9, 28, 9}, {4, 23, 9, 14, 5}, {6, 0, 9, 9, 5}, {8, 10, 9, 10, 9}, {0, 0, 9, 0, 0}, {10, 0, 9, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // -1 is no expected offset, so an output left untouched would be noticed.
        int x = -1, y = -1;
        CSkinTextButton::TextOffset(c.bytes, false, x, y);
        EXPECT_EQ(x, c.textX);
        EXPECT_EQ(y, c.textY);
        // A pressed button moves its text by one pixel in both directions, also where the offset
        // is the fallback 0.
        CSkinTextButton::TextOffset(c.bytes, true, x, y);
        EXPECT_EQ(x, c.textX + 1);
        EXPECT_EQ(y, c.textY + 1);
        CSkinSmallButton::TextOffset(c.bytes, false, x, y);
        EXPECT_EQ(x, c.smallX);
        EXPECT_EQ(y, c.smallY);
        CSkinSmallButton::TextOffset(c.bytes, true, x, y);
        EXPECT_EQ(x, c.smallX + 1);
        EXPECT_EQ(y, c.smallY + 1);
    }
}

TEST(SkinButtons, PictureChoiceByStateWithFallbackToNormal) {
    CRecordingCanvas all;
    // Two sets of four, each in the order normal, hover, pressed, disabled.
    for (int id : {152, 153, 154, 155, 220, 221, 222, 223}) all.AddBitmap(id, 69, 30);
    CRecordingCanvas onlyNormal;
    onlyNormal.AddBitmap(152, 69, 30);
    CFakeButtonView view;
    CSkinTextButton b;
    b.Attach(&view);
    struct Case {
        bool hover, pushed, disabled;
        int expected, expectedWithoutPictures;
    };
    // Disabled wins over pushed and hover, and pushed wins over hover: hover with pushed gives
    // 154, hover with disabled gives 155.
    const Case cases[] = {
        {false, false, false, 152, 152}, {true, false, false, 153, 152}, {true, true, false, 154, 152},
        {false, true, false, 154, 152},  {false, false, true, 155, 152}, {true, false, true, 155, 152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Hover can be changed only through events: a move over the button turns it on, losing the
        // focus turns it off. Capture is reset first so that the move is handled as a fresh entry.
        if (c.hover != b.Hover()) {
            view.captured = false;
            b.OnMouseMove(false, c.hover);
            if (!c.hover) b.OnKillFocus();
        }
        EXPECT_EQ(b.ChoosePicture(all, {c.pushed, c.disabled}), c.expected);
        EXPECT_EQ(b.ChoosePicture(onlyNormal, {c.pushed, c.disabled}), c.expectedWithoutPictures);
    }
    // the set is chosen again at every drawing
    b.OnKillFocus();
    // The last case leaves hover on, which is why the focus was taken away just above. Otherwise
    // the first check would see 221 instead of 220.
    b.SetPictureSet(1);
    EXPECT_EQ(b.ChoosePicture(all, {}), 220);
    EXPECT_EQ(b.ChoosePicture(all, {true, false}), 222);
}

TEST(SkinButtons, DrawingPutsTextAtItsOffsetAndSmallButtonTextTurnsBrown) {
    CRecordingCanvas dc;
    dc.AddBitmap(152, 69, 30);
    dc.AddBitmap(205, 53, 22);
    CFakeButtonView view;
    view.text = "abcdef";  // six bytes
    CSkinTextButton text;
    text.Attach(&view);
    // Attaching takes the size of the normal picture, so the bitmaps must be on the canvas
    // beforehand.
    text.OnAttached(dc);
    EXPECT_EQ(view.width, 69);
    text.Draw(dc, {0, 0, 69, 30}, {});
    EXPECT_EQ(dc.Of("text").at(0).dst.left, 0);
    EXPECT_EQ(dc.Of("text").at(0).dst.top, 9);
    // Lets at(0) below mean the small button's text and not the one drawn before.
    dc.Clear();
    CSkinSmallButton small;
    small.Attach(&view);
    small.OnAttached(dc);
    EXPECT_EQ(view.width, 53);
    EXPECT_EQ(view.height, 22);
    small.Draw(dc, {0, 0, 53, 22}, {});
    EXPECT_EQ(dc.Of("blit", 205).size(), 1u);
    EXPECT_EQ(dc.Of("text").at(0).dst, (SkinRect{9, 5, 9, 5}));
    EXPECT_EQ(dc.Of("text").at(0).colour, kSkinBlack);
    dc.Clear();
    small.Draw(dc, {0, 0, 53, 22}, {true, false});
    // The pressed text is the unpressed (9, 5) plus one pixel each way.
    EXPECT_EQ(dc.Of("text").at(0).dst, (SkinRect{10, 6, 10, 6}));
    EXPECT_EQ(dc.Of("text").at(0).colour, (SkinRgb{104, 57, 0}));
}

TEST(SkinButtons, HoverCapturesAndReleasesWhenThePointerLeaves) {
    CFakeButtonView view;
    CSkinImageButton b;
    b.Attach(&view);
    b.OnMouseMove(true, true);  // held button, not hovered yet: nothing
    EXPECT_FALSE(b.Hover());
    b.OnMouseMove(false, true);
    EXPECT_TRUE(b.Hover());
    EXPECT_TRUE(view.captured);
    b.OnMouseMove(false, true);  // still over it
    EXPECT_TRUE(b.Hover());
    b.OnMouseMove(true, false);  // left while held: hover off, capture kept
    EXPECT_FALSE(b.Hover());
    EXPECT_TRUE(view.captured);
    b.OnMouseMove(false, false);
    // The capture is given up only now, with the button released and the pointer outside. While it
    // was held down, the capture stayed.
    EXPECT_FALSE(view.captured);
    b.OnMouseMove(false, true);
    b.OnCaptureChanged();
    EXPECT_FALSE(view.captured);
    b.OnKillFocus();
    EXPECT_FALSE(b.Hover());
    // Hover went on, off, on and off again, and each change needs a repaint. More than four are
    // allowed.
    EXPECT_GE(view.repaints, 4);
}

TEST(SkinButtons, DoubleClickGivesTheSecondClickBackPerClass) {
    CFakeButtonView view;
    CSkinTextButton b;
    b.Attach(&view);
    CFakeButtonView otherView;
    CSkinSmallButton other;
    other.Attach(&otherView);
    // the platform's order: down, up, double click, up
    b.OnLButtonDown();
    b.OnLButtonUp();
    // An ordinary press and release sends no click from here. Only the release after a double
    // click does, to make up for the second click.
    EXPECT_EQ(view.clicks, 0);
    b.OnLButtonDblClk();
    other.OnLButtonUp();  // another class's flag is its own
    EXPECT_EQ(otherView.clicks, 0);
    b.OnLButtonUp();
    EXPECT_EQ(view.clicks, 1);
    // The flag set by the double click is used up by one release, so this next pair sends nothing
    // more.
    b.OnLButtonDown();
    b.OnLButtonUp();
    EXPECT_EQ(view.clicks, 1);
}

TEST(SkinButtons, SetBitmapsCreatesTheToolTipFirstAndFailsOnAMissingPicture) {
    CRecordingCanvas dc;
    for (int id : {149, 150, 151}) dc.AddBitmap(id, 20, 20);
    CFakeButtonView view;
    CSkinImageButton b;
    b.Attach(&view);
    b.m_toolTipText = "close";
    // The last picture, 152, is not on the canvas, so the call fails. The tool tip exists by then,
    // but no picture is taken over and the view keeps its size.
    EXPECT_FALSE(b.SetBitmaps(dc, 149, 150, 151, 152));
    ASSERT_EQ(view.toolTips.size(), 1u);
    EXPECT_EQ(view.toolTips[0].second, (ToolTipDelays{100, 10000, 100}));
    EXPECT_EQ(b.NormalPicture(), 0);
    EXPECT_EQ(view.width, 0);
    // The disabled state may reuse the normal picture.
    EXPECT_TRUE(b.SetBitmaps(dc, 149, 150, 151, 149));
    EXPECT_EQ(view.width, 20);
    EXPECT_EQ(b.HoverPicture(), 150);

    CSkinTextButton t;
    t.Attach(&view);
    t.SetToolTip("tip");
    // The view is shared with the image button, so back() picks the newest tip. A text button
    // waits 10 where the image button waits 100.
    EXPECT_EQ(view.toolTips.back().second, (ToolTipDelays{10, 10000, 100}));
}

TEST(SkinEdit, ReadOnlyTypingAndTheRightButtonFlag) {
    CSkinEdit e;
    // True lets the event through to the control, false swallows it.
    EXPECT_TRUE(e.OnChar());
    e.SetReadOnlyTyping(true);
    EXPECT_FALSE(e.OnChar());
    EXPECT_FALSE(e.OnRButtonUp());  // never reaches the control
    // The swallowed right click is remembered in a flag until the next left press clears it.
    EXPECT_TRUE(e.RightButton());
    EXPECT_TRUE(e.OnLButtonDown());
    EXPECT_FALSE(e.RightButton());
}

TEST(PageListBox, SelectedRowFillAndCentredText) {
    CRecordingCanvas dc;
    // The last argument marks the row as selected, and that alone decides the fill colour.
    CPageListBox::DrawItem(dc, {0, 20, 100, 40}, "3", true);
    CPageListBox::DrawItem(dc, {0, 40, 100, 60}, "4", false);
    const auto fills = dc.Of("fill");
    EXPECT_EQ(fills.at(0).colour, (SkinRgb{254, 219, 195}));
    EXPECT_EQ(fills.at(1).colour, kSkinWhite);
    EXPECT_EQ(dc.Of("textin").at(0).flags, unsigned(ISkinCanvas::kCentreSingleLine));
}

TEST(SkinToolTip, RectToolsAndDelays) {
    CSkinToolTip tip;
    tip.AddRectTool("a", {0, 0, 10, 10}, 1);
    tip.AddRectTool("b", {10, 0, 20, 10}, 2);
    tip.AddRectTool("c", {10, 0, 20, 10}, 2);  // same id replaces
    EXPECT_EQ(tip.Tools().size(), 2u);
    ASSERT_NE(tip.ToolAt(15, 5), nullptr);
    // Had the third tool been added instead of replacing the second, "b" would lie at the same
    // place and be found first.
    EXPECT_EQ(tip.ToolAt(15, 5)->text, "c");
    EXPECT_EQ(tip.ToolAt(25, 5), nullptr);
    // These are the tip's own defaults. The buttons above ask for 10000 instead of 5000.
    EXPECT_EQ(tip.Delays().initialMs, 100);
    EXPECT_EQ(tip.Delays().autoPopMs, 5000);
}

}  // namespace
}  // namespace zq
