/*
 * Checks the skin painting routines by their recorded drawing calls instead of by pixels. A test
 * registers picture sizes with a recording canvas, calls static painter functions and compares the
 * operations, rectangles and order left in the log. Pictures have to be registered first, because
 * the painter takes sizes from them and draws nothing for an id the canvas does not know.
 */
#include "ui/shell/skin_painter.h"

#include <gtest/gtest.h>

#include "support/recording_canvas.h"

namespace zq {
namespace {

using test::CRecordingCanvas;

TEST(SkinPainter, TileBltClipsOnePixelBeyondAndTilesColumnsThenRows) {
    CRecordingCanvas dc;
    dc.AddBitmap(7, 10, 10);
    // The clip ends one pixel past position plus size: 5 + 20 + 1 = 26 and 5 + 9 + 1 = 15. That
    // extra column is what makes a third tile at 25 necessary, while a second row would start at
    // 15, outside the clip.
    CSkinPainter::TileBlt(dc, 5, 5, 20, 9, 7, 0, 0, 10, 10);
    const auto& calls = dc.Calls();
    ASSERT_EQ(calls.front().op, "clip");
    EXPECT_EQ(calls.front().dst, (SkinRect{5, 5, 26, 15}));
    EXPECT_EQ(calls.back().op, "unclip");
    const auto blits = dc.Of("blit");
    // width 21 -> columns at 5, 15, 25; height 10 -> one row
    ASSERT_EQ(blits.size(), 3u);
    EXPECT_EQ(blits[0].dst.left, 5);
    EXPECT_EQ(blits[1].dst.left, 15);
    EXPECT_EQ(blits[2].dst.left, 25);
    // an empty source block draws nothing instead of looping
    dc.Clear();
    CSkinPainter::TileBlt(dc, 0, 0, 10, 10, 7, 0, 0, 0, 10);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(SkinPainter, DrawStripPlacesCapsAndTilesTheMiddleAsTallAsTheLeftCap) {
    CRecordingCanvas dc;
    dc.AddBitmap(197, 3, 28);
    dc.AddBitmap(196, 3, 28);
    dc.AddBitmap(195, 3, 28);
    // Both caps are 3 wide, so the middle starts at 10 + 3 = 13 and spans 100 - 3 - 3 = 94, and
    // the right cap starts at 10 + 100 - 3 = 107.
    CSkinPainter::DrawStrip(dc, 10, 2, 100, 197, 196, 195);
    const auto clips = dc.Of("clip");
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].dst, (SkinRect{13, 2, 13 + 94 + 1, 2 + 28 + 1}));
    EXPECT_EQ(dc.Of("blit", 197).at(0).dst.left, 10);
    EXPECT_EQ(dc.Of("blit", 195).at(0).dst.left, 107);
}

struct FrameCase {
    bool filled;
    // Pixels taken off the length of each edge. With 1 the top edge is 200 - 36 - 1 = 163 long and
    // its clip ends at 200; with 0 it ends at 201.
    int shorten;
};

TEST(SkinPainter, FrameEdgesCornersAndTheFilledVariantsLongerEdges) {
    for (const FrameCase fc : {FrameCase{false, 1}, FrameCase{true, 0}}) {
        SCOPED_TRACE(fc.filled);
        CRecordingCanvas dc;
        // left, top, right, bottom edges; corners tl, bl, tr, br
        dc.AddBitmap(1, 3, 2);
        dc.AddBitmap(2, 2, 4);
        dc.AddBitmap(3, 5, 2);
        dc.AddBitmap(4, 2, 6);
        dc.AddBitmap(11, 36, 88);
        dc.AddBitmap(12, 7, 9);
        dc.AddBitmap(13, 10, 11);
        dc.AddBitmap(14, 12, 13);
        const int l = 0, t = 0, r = 200, b = 150;
        if (fc.filled)
            CSkinPainter::DrawFilledFrame(dc, l, t, r, b, 1, 2, 3, 4, 11, 12, 13, 14, {255, 108, 0});
        else
            CSkinPainter::DrawFrame(dc, l, t, r, b, 1, 2, 3, 4, 11, 12, 13, 14);
        if (fc.filled) {
            ASSERT_EQ(dc.Calls().front().op, "fill");
            EXPECT_EQ(dc.Calls().front().dst, (SkinRect{0, 0, 200, 150}));
            EXPECT_EQ(dc.Calls().front().colour, (SkinRgb{255, 108, 0}));
        } else {
            EXPECT_TRUE(dc.Of("fill").empty());
        }
        // The left edge's own picture is 3 wide, yet its clip is 36 wide like the corner above it.
        // The right and bottom edges go by their own pictures and start at 200 - 5 = 195 and 150 -
        // 6 = 144.
        const auto clips = dc.Of("clip");
        ASSERT_EQ(clips.size(), 4u);
        // top: from the end of the top-left corner, as thick as its own picture
        EXPECT_EQ(clips[0].dst, (SkinRect{36, 0, 36 + (200 - 36 - fc.shorten) + 1, 4 + 1}));
        // left: below the top-left corner, as wide as it
        EXPECT_EQ(clips[1].dst, (SkinRect{0, 88, 36 + 1, 88 + (150 - 88 - fc.shorten) + 1}));
        // right: below the top-right corner, aligned right
        EXPECT_EQ(clips[2].dst, (SkinRect{195, 11, 195 + 5 + 1, 11 + (150 - 11 - fc.shorten) + 1}));
        // bottom: from the end of the bottom-left corner, aligned bottom
        EXPECT_EQ(clips[3].dst, (SkinRect{7, 144, 7 + (200 - 7 - fc.shorten) + 1, 144 + 6 + 1}));
        // corners after the edges, so they stay whole
        const auto& calls = dc.Calls();
        // With fewer than four calls the unsigned subtractions below would wrap around and index
        // far outside the vector.
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[calls.size() - 4].dst, (SkinRect{0, 0, 36, 88}));
        EXPECT_EQ(calls[calls.size() - 3].dst, (SkinRect{0, 141, 7, 150}));
        EXPECT_EQ(calls[calls.size() - 2].dst, (SkinRect{190, 0, 200, 11}));
        EXPECT_EQ(calls[calls.size() - 1].dst, (SkinRect{188, 137, 200, 150}));
    }
}

TEST(SkinPainter, MissingPicturesDrawNothingAndTextsCarryTheirFont) {
    CRecordingCanvas dc;
    CSkinPainter::DrawBitmap(999, 0, 0, dc);
    CSkinPainter::DrawFrame(dc, 0, 0, 50, 50, 1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_TRUE(dc.Of("blit").empty());
    CSkinPainter::DrawTextAt(dc, 35, 8, 13, kSkinWhite, "ab", true);
    CSkinPainter::DrawTextIn(dc, {1, 2, 3, 4}, 12, kSkinWhite, "cd", false);
    const auto text = dc.Of("text").at(0);
    EXPECT_EQ(text.dst.left, 35);
    EXPECT_EQ(text.pixelSize, 13);
    EXPECT_TRUE(text.bold);
    const auto in = dc.Of("textin").at(0);
    EXPECT_EQ(in.flags, unsigned(ISkinCanvas::kWordBreak));
    EXPECT_FALSE(in.bold);
}

}  // namespace
}  // namespace zq
