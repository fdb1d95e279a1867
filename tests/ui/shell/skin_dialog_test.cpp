/*
 * Tests the skinned dialog frame: its caption buttons, its painting, moving it by the caption band
 * and resizing it at the edges. A press is sorted by position into band, zone or nothing. A zone
 * press starts a resize that captures the mouse, and each later move passes through ResizedRect
 * and AcceptsSize before the fake view's window changes. A dialog has a fixed size unless
 * SetFixedSize(false) is called, so the resizing tests do that first.
 */
#include "ui/shell/skin_dialog.h"

#include <gtest/gtest.h>

#include "fake_dialog_view.h"
#include "platform/gbk_text.h"
#include "support/recording_canvas.h"
#include "ui/shell/skin_font.h"

namespace zq {
namespace {

using test::CFakeDialogView;
using test::CRecordingCanvas;

// Gives each test its own canvas with the frame pictures. Their sizes matter where a test expects
// exact rectangles, as with picture 162, which is 30 by 16.
CRecordingCanvas SkinBitmaps() {
    CRecordingCanvas dc;
    for (int id : {149, 150, 151, 159, 160, 161}) dc.AddBitmap(id, 20, 20);
    dc.AddBitmap(144, 36, 88);
    for (int id : {143, 146, 147, 238, 239, 240, 241}) dc.AddBitmap(id, 8, 8);
    for (int id : {140, 142, 145, 148}) dc.AddBitmap(id, 4, 4);
    dc.AddBitmap(162, 30, 16);
    return dc;
}

TEST(SkinDialog, InitialisationPlacesCloseAndMinimiseButtonsAndFollowsSizeChanges) {
    CFakeDialogView view;  // 300 wide
    CSkinDialog dlg(0, view);
    dlg.SetHasMinimiseButton(true);
    CRecordingCanvas bitmaps = SkinBitmaps();
    EXPECT_TRUE(dlg.OnInitDialog(bitmaps));
    EXPECT_TRUE(dlg.Layered());
    // Positions count from the window's right side: 300 - 25 = 275 for close, and another 22 to
    // the left, 253, for minimise.
    EXPECT_EQ(view.buttons[100], std::make_pair(275, 5));
    EXPECT_EQ(view.buttons[101], std::make_pair(253, 5));
    EXPECT_TRUE(view.minimiseStyle);
    EXPECT_EQ(dlg.CloseButton().NormalPicture(), 149);
    EXPECT_EQ(dlg.CloseButton().DisabledPicture(), 149);
    EXPECT_EQ(dlg.MinimiseButton().PressedPicture(), 161);
    // The left side stays at 100, so the window is now 400 wide and both buttons move right by
    // 100.
    view.window.right = 500;
    dlg.OnSize();
    EXPECT_EQ(view.buttons[100], std::make_pair(375, 5));
    EXPECT_EQ(view.buttons[101], std::make_pair(353, 5));
    dlg.OnCommand(100);
    dlg.OnCommand(101);
    // The caption buttons do not close or minimise anything directly but pass a system command to
    // the view.
    EXPECT_EQ(view.sysCommands, (std::vector<int>{ISkinDialogView::kSysClose, ISkinDialogView::kSysMinimise}));

    CFakeDialogView plain;
    CSkinDialog noMin(0, plain);
    noMin.OnInitDialog(bitmaps);
    EXPECT_EQ(plain.buttons.count(101), 0u);
    EXPECT_FALSE(plain.minimiseStyle);
}

TEST(SkinDialog, BackgroundUsesRoundCornersWhenLayeredSquareOtherwiseAndTheCaption) {
    for (bool layered : {true, false}) {
        SCOPED_TRACE(layered);
        CFakeDialogView view;
        view.colourKey = layered;
        view.text = "ZQ";
        CSkinDialog dlg(0, view);
        CRecordingCanvas dc = SkinBitmaps();
        dlg.OnInitDialog(dc);
        EXPECT_EQ(dlg.Layered(), layered);
        EXPECT_TRUE(dlg.OnEraseBkgnd(dc));
        // The fill has to come first, since it would cover the frame pictures and the caption if
        // it came later.
        EXPECT_EQ(dc.Calls().front().op, "fill");
        EXPECT_EQ(dc.Calls().front().colour, (SkinRgb{255, 108, 0}));
        EXPECT_EQ(dc.Of("blit", 144).size(), layered ? 1u : 0u);
        EXPECT_EQ(dc.Of("blit", 238).size(), layered ? 0u : 1u);
        const auto caption = dc.Of("text").at(0);
        EXPECT_EQ(caption.dst, (SkinRect{35, 8, 35, 8}));
        EXPECT_EQ(caption.pixelSize, 13);
        EXPECT_TRUE(caption.bold);
        EXPECT_EQ(caption.colour, kSkinWhite);
        EXPECT_EQ(caption.text, "ZQ");
    }
    CFakeDialogView view;
    CSkinDialog dlg(0, view);
    dlg.SetTitleIsPicture(true);
    CRecordingCanvas dc = SkinBitmaps();
    // Painting works without OnInitDialog. With a picture as title no text is drawn, and picture
    // 162 goes to (29, 6), so it ends at 29 + 30 = 59 and 6 + 16 = 22.
    dlg.OnEraseBkgnd(dc);
    EXPECT_TRUE(dc.Of("text").empty());
    EXPECT_EQ(dc.Of("blit", 162).at(0).dst, (SkinRect{29, 6, 59, 22}));
}

TEST(SkinDialog, CaptionBandMovesTheWindowFrom6To27) {
    struct Case {
        int y;
        bool moves;
    };
    for (const Case c : {Case{5, false}, Case{6, true}, Case{27, true}, Case{28, false}}) {
        SCOPED_TRACE(c.y);
        CFakeDialogView view;
        CSkinDialog dlg(0, view);
        // The first argument is the height inside the window, the other two are the screen
        // position. 150 from the left is far from both sides, so the band alone decides.
        dlg.OnLButtonDown(c.y, view.window.left + 150, view.window.top + c.y);
        EXPECT_EQ(view.moves, c.moves ? 1 : 0);
        // Moving takes no capture, unlike resizing.
        EXPECT_FALSE(view.captured);
    }
}

TEST(SkinDialog, ZonesAndCursorsWithTheirTolerances) {
    const SkinRect w{100, 50, 400, 250};
    struct Case {
        int dx, dy;  // from the window's top-left
        CSkinDialog::Zone zone;
        SkinCursor cursor;
    };
    // An edge reaches 3 pixels: (3, 100) is left and (4, 100) is nothing. Corners reach further,
    // so (7, 4) still counts as top left and (8, 4) no longer does. The right and bottom sides
    // measure from the far edge: 300 - 297 = 3.
    const Case cases[] = {
        {0, 0, CSkinDialog::kTopLeft, SkinCursor::kSizeNWSE},
        {5, 5, CSkinDialog::kTopLeft, SkinCursor::kSizeNWSE},  // top 6 pixels keep the diagonal cursor
        {5, 6, CSkinDialog::kNone, SkinCursor::kArrow},        // the caption band starts at 6
        {7, 4, CSkinDialog::kTopLeft, SkinCursor::kSizeNWSE},
        {8, 4, CSkinDialog::kNone, SkinCursor::kArrow},        // beyond the corner, not on the top edge
        {8, 3, CSkinDialog::kTop, SkinCursor::kSizeNS},
        {299, 199, CSkinDialog::kBottomRight, SkinCursor::kSizeNWSE},
        {2, 195, CSkinDialog::kBottomLeft, SkinCursor::kSizeNESW},
        {295, 2, CSkinDialog::kTopRight, SkinCursor::kSizeNESW},
        {3, 100, CSkinDialog::kLeft, SkinCursor::kSizeWE},
        {4, 100, CSkinDialog::kNone, SkinCursor::kArrow},
        {297, 100, CSkinDialog::kRight, SkinCursor::kSizeWE},
        {150, 197, CSkinDialog::kBottom, SkinCursor::kSizeNS},
        {-3, 100, CSkinDialog::kLeft, SkinCursor::kSizeWE},  // distances are absolute
        {3, 20, CSkinDialog::kNone, SkinCursor::kArrow},     // inside the band even at the edge
        {150, 100, CSkinDialog::kNone, SkinCursor::kArrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(CSkinDialog::ZoneAt(w, w.left + c.dx, w.top + c.dy), c.zone);
        CFakeDialogView view;
        view.window = w;
        CSkinDialog dlg(0, view);
        // Without this the cursor would stay an arrow in every zone, as the last check of this
        // test shows.
        dlg.SetFixedSize(false);
        dlg.OnSetCursor(w.left + c.dx, w.top + c.dy);
        EXPECT_EQ(view.cursor, c.cursor);
    }
    CFakeDialogView view;
    view.window = w;
    CSkinDialog fixed(0, view);
    fixed.OnSetCursor(w.left, w.top);
    EXPECT_EQ(view.cursor, SkinCursor::kArrow);
}

TEST(SkinDialog, ResizeArithmeticPerZone) {
    const SkinRect w{100, 50, 400, 250};
    struct Case {
        CSkinDialog::Zone zone;
        SkinRect expected;
    };
    const int x = 90, y = 40;
    // An edge follows the pointer with 3 pixels added outwards: left 90 - 3 = 87, right 90 + 3 =
    // 93, top 37, bottom 43. The right-hand corners differ, with 90 + 5 and 40 + 5 at the bottom
    // and a plain 90 for the right side at the top. No minimum applies here, so the right side may
    // even end up left of the left side.
    const Case cases[] = {
        {CSkinDialog::kLeft, {87, 50, 400, 250}},       {CSkinDialog::kRight, {100, 50, 93, 250}},
        {CSkinDialog::kTop, {100, 37, 400, 250}},       {CSkinDialog::kBottom, {100, 50, 400, 43}},
        {CSkinDialog::kTopLeft, {87, 37, 400, 250}},    {CSkinDialog::kBottomRight, {100, 50, 95, 45}},
        {CSkinDialog::kBottomLeft, {87, 50, 400, 43}},  {CSkinDialog::kTopRight, {100, 37, 90, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.zone));
        EXPECT_EQ(CSkinDialog::ResizedRect(w, c.zone, x, y), c.expected);
    }
}

TEST(SkinDialog, MinimumSizeIgnoresOnlyMovesThatShrinkBelowIt) {
    struct Case {
        SkinRect current, proposed;
        bool accepted;
    };
    // With a minimum of 200 by 100, a size is refused only if it is both below the minimum and
    // smaller than the current one. From 150 wide, 160 is accepted though still too narrow, so a
    // window that is too small can be enlarged step by step.
    const Case cases[] = {
        {{0, 0, 300, 200}, {0, 0, 250, 200}, true},   // narrower, still above the minimum
        {{0, 0, 300, 200}, {0, 0, 199, 200}, false},  // below the minimum and narrower
        {{0, 0, 150, 200}, {0, 0, 160, 200}, true},   // widening one already below it
        {{0, 0, 150, 200}, {0, 0, 140, 200}, false},
        {{0, 0, 300, 200}, {0, 0, 300, 99}, false},   // the same for the height
        {{0, 0, 300, 80}, {0, 0, 300, 90}, true},
    };
    CFakeDialogView view;
    CSkinDialog dlg(0, view);
    dlg.SetMinSize(200, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposed.Width() * 1000 + c.proposed.Height());
        EXPECT_EQ(dlg.AcceptsSize(c.current, c.proposed), c.accepted);
    }
}

TEST(SkinDialog, PressInAZoneResizesWithCaptureUntilRelease) {
    CFakeDialogView view;  // {100, 50, 400, 250}
    CSkinDialog dlg(0, view);
    dlg.SetFixedSize(false);
    dlg.SetMinSize(200, 100);
    // 399 is one pixel from the right side at 400, and 150 is 100 below the top, clear of band and
    // corners.
    dlg.OnLButtonDown(100, 399, 150);  // right edge
    EXPECT_TRUE(dlg.Resizing());
    EXPECT_TRUE(view.captured);
    EXPECT_EQ(dlg.ResizeZone(), CSkinDialog::kRight);
    // The right side becomes 450 + 3 = 453.
    dlg.OnMouseMove(450, 150, true);
    EXPECT_EQ(view.window, (SkinRect{100, 50, 453, 250}));
    // 150 + 3 = 153 would leave 153 - 100 = 53, so the whole move is dropped and the window is not
    // clamped to the minimum.
    dlg.OnMouseMove(150, 150, true);  // 53 wide: below the minimum
    EXPECT_EQ(view.window.right, 453);
    dlg.OnMouseMove(380, 150, false);  // button no longer down
    EXPECT_EQ(view.window.right, 453);
    dlg.OnLButtonUp();
    EXPECT_FALSE(dlg.Resizing());
    EXPECT_FALSE(view.captured);
    dlg.OnMouseMove(380, 150, true);
    // Of the four moves only the first reached the view: one was too small, one came without the
    // button and one after the release.
    EXPECT_EQ(view.moved.size(), 1u);

    CFakeDialogView fixedView;
    CSkinDialog fixed(0, fixedView);
    fixed.OnLButtonDown(100, 399, 150);
    EXPECT_FALSE(fixed.Resizing());
}

TEST(SkinFont, DefaultsAndRecreation) {
    CSkinFont f;
    EXPECT_EQ(GbkToUtf8(f.FaceName()), "宋体");
    EXPECT_TRUE(f.IsSkinFace());
    // The height is negative, which for platform fonts means character height in pixels. PixelSize
    // gives the same number without the sign.
    EXPECT_EQ(f.Height(), -12);
    EXPECT_EQ(f.PixelSize(), 12);
    EXPECT_EQ(f.Weight(), 400);
    EXPECT_EQ(f.Quality(), 2);
    EXPECT_EQ(f.PitchAndFamily(), 0x12);
    const int g = f.Generation();
    f.SetBold(true);
    EXPECT_EQ(f.Weight(), 700);
    // Turning bold on recreates the font, seen as a higher generation. By how much it rises is
    // left open.
    EXPECT_GT(f.Generation(), g);
}

}  // namespace
}  // namespace zq
