/*
 * Paints single rows of the friend tree onto a recording canvas and compares the recorded blits,
 * fills, clips and texts with exact pixel rectangles. The Tree fixture joins a real CFriendTree to
 * fixed text metrics: Add makes members, Row builds a row's geometry with the painter's own
 * TextRectFor, and Draw wipes the canvas before painting, so what is recorded belongs to the last
 * row drawn. The final test uses no canvas and checks by coordinates which part of a group header
 * reacts to the mouse.
 */
#include "ui/shell/friend_tree_painter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gbk_text.h"
#include "support/manual_event_loop.h"
#include "support/recording_canvas.h"
#include "support/recording_tree_view.h"

namespace zq {
namespace {

// Six pixels a byte, lines twelve tall.
class CFixedMetrics : public IFriendTreeMetrics {
public:
    // Width follows the byte count, so a Chinese character, two bytes in GBK, measures 12 and
    // "黑名单" measures 36.
    int TextWidth(const std::string& gbk) const override { return 6 * int(gbk.size()); }
    int LineHeight() const override { return 12; }
};

struct Tree {
    // Members are built from top to bottom and the tree's initialiser takes loop and view, so
    // those two must stay declared above it.
    test::CManualEventLoop loop;
    test::CRecordingTreeView view;
    CFriendTree tree{loop, view, [] { return 1000u; }};
    CFixedMetrics metrics;
    test::CRecordingCanvas dc;

    Tree() {
        // The ids the tests look for: 168 is the strip of faces, 200 and 201 are the glyphs of an
        // open and a closed group, 202 to 204 are the diamonds.
        for (int id : {168, 200, 201, 202, 203, 204}) dc.AddBitmap(id, 16, 16);
    }
    // Returns the record that AddFriend reports, which is the pointer a member row has to carry.
    CFriendInfo* Add(int id, uint8_t online, int mark, int face, const std::string& name) {
        auto r = std::make_unique<CFriendInfo>();
        r->m_userId = id;
        r->m_online = online;
        r->m_memberMark = mark;
        r->m_faceIndex = face;
        r->m_nickname = name;
        return tree.AddFriend(r).record;
    }
    FriendTreeRow Row(FriendTreeItem item, int top, int width = 176) const {
        // A null record marks a group header, level 0; a member sits one level deeper, which moves
        // its text further right.
        const int level = item.m_record ? 1 : 0;
        return {item, CFriendTreePainter::TextRectFor(level, top, CFriendTreePainter::kRowHeight, metrics),
                {0, top, width, top + CFriendTreePainter::kRowHeight}};
    }
    void Draw(const FriendTreeRow& row, bool selected) {
        dc.Clear();
        CFriendTreePainter::DrawRow(dc, metrics, tree, row, selected);
    }
};

TEST(FriendTreePainter, MemberRowsDiamondFaceAndBackground) {
    struct Case {
        uint8_t online;
        int mark, face;
        int diamond;    // 0: none
        int faceImage;  // -1: none
    };
    // Online, marks 1, 2 and 3 give diamonds 202, 204 and 203, and mark 7 gives none. Offline,
    // marks 1 to 3 share 203, and the face moves on by 74 images: 5 becomes 79, 73 becomes 147.
    // The same sum turns an offline face of -1 into image 73, so that row still has a face.
    const Case cases[] = {
        {1, 0, 5, 0, 5},    {1, 1, 5, 202, 5},  {1, 2, 0, 204, 0},  {1, 3, 73, 203, 73}, {1, 7, 2, 0, 2},
        {0, 0, 5, 0, 79},   {0, 1, 5, 203, 79}, {0, 2, 73, 203, 147}, {0, 3, 0, 203, 74},
        {1, 0, 151, 0, -1},  // a face index beyond the strip draws no face
        {0, 0, -1, 0, 73},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.online) << " mark " << c.mark << " face " << c.face);
        Tree t;
        CFriendInfo* r = t.Add(10, c.online, c.mark, c.face, "abcd");
        for (bool selected : {false, true}) {
            t.Draw(t.Row({FriendGroup::kFriends, r}, 36), selected);
            const auto diamonds = t.dc.Of("blit", c.diamond);
            if (c.diamond) {
                ASSERT_EQ(diamonds.size(), 1u);
                EXPECT_EQ(diamonds[0].dst, (SkinRect{6, 39, 17, 50}));
            }
            // When c.diamond is 0 none of the three ids is skipped, so this loop is what proves
            // that no diamond was drawn.
            for (int other : {202, 203, 204}) {
                if (other != c.diamond) {
                    EXPECT_TRUE(t.dc.Of("blit", other).empty());
                }
            }
            const auto faces = t.dc.Of("blit", 168);
            if (c.faceImage < 0) {
                EXPECT_TRUE(faces.empty());
            } else {
                ASSERT_EQ(faces.size(), 1u);
                EXPECT_EQ(faces[0].dst, (SkinRect{20, 36, 36, 52}));
                // Face n starts n * 16 pixels into the strip: image 79 is cut from x 1264 to 1280.
                EXPECT_EQ(faces[0].src, (SkinRect{c.faceImage * 16, 0, c.faceImage * 16 + 16, 16}));
            }
            const auto fills = t.dc.Of("fill");
            ASSERT_EQ(fills.size(), 1u);
            // The background reaches one pixel past the text on both sides. Four bytes are 24 wide
            // from x 42, so the fill runs from 41 to 67, while the clip keeps to 42 to 66.
            EXPECT_EQ(fills[0].dst, (SkinRect{41, 36, 24 + 43, 54}));
            EXPECT_EQ(fills[0].colour, selected ? (SkinRgb{255, 197, 155}) : kSkinWhite);
            const auto texts = t.dc.Of("text");
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].text, "abcd");
            EXPECT_EQ(texts[0].colour, kSkinBlack);
            EXPECT_EQ(texts[0].dst.left, 42);
            EXPECT_EQ(texts[0].dst.top, 36 + 3);  // centred: (18 - 12) / 2
            EXPECT_EQ(t.dc.Of("clip")[0].dst, (SkinRect{42, 36, 66, 54}));
        }
    }
}

// With a text width of 0 only the two margin pixels of the background are left, x 41 to 43, and no
// text call is made.
TEST(FriendTreePainter, EmptyNameStillGetsDiamondFaceAndATwoPixelBackground) {
    Tree t;
    CFriendInfo* r = t.Add(10, 1, 1, 3, "");
    t.Draw(t.Row({FriendGroup::kFriends, r}, 0), false);
    EXPECT_EQ(t.dc.Of("blit", 202).size(), 1u);
    EXPECT_EQ(t.dc.Of("blit", 168).size(), 1u);
    ASSERT_EQ(t.dc.Of("fill").size(), 1u);
    EXPECT_EQ(t.dc.Of("fill")[0].dst, (SkinRect{41, 0, 43, 18}));
    EXPECT_TRUE(t.dc.Of("text").empty());
}

TEST(FriendTreePainter, HeaderRowsTextGlyphAndClippedBackground) {
    Tree t;
    const FriendTreeItem friends{FriendGroup::kFriends, nullptr};
    const FriendTreeItem enemies{FriendGroup::kEnemies, nullptr};

    // Empty groups: 0 and 0, collapsed even after an expand.
    t.tree.ExpandFriendGroup(CFriendTree::kExpand);
    t.Draw(t.Row(friends, 0), false);
    ASSERT_EQ(t.dc.Of("text").size(), 1u);
    EXPECT_EQ(GbkToUtf8(t.dc.Of("text")[0].text), "我的好友（0/0）");
    ASSERT_EQ(t.dc.Of("blit", 201).size(), 1u);
    EXPECT_EQ(t.dc.Of("blit", 201)[0].dst, (SkinRect{4, 0, 19, 15}));
    EXPECT_TRUE(t.dc.Of("blit", 200).empty());

    // Only a flag of exactly 1 counts as online.
    t.Add(1, 1, 0, 0, "a");
    t.Add(2, 0, 0, 0, "b");
    t.Add(3, 2, 0, 0, "c");
    t.tree.ExpandFriendGroup(CFriendTree::kExpand);
    t.Draw(t.Row(friends, 0), true);
    const std::string text = t.dc.Of("text")[0].text;
    EXPECT_EQ(GbkToUtf8(text), "我的好友（1/3）");
    EXPECT_EQ(t.dc.Of("blit", 200).size(), 1u);
    // Header text starts at x 22. The 15 GBK bytes of this caption are 90 wide, so the fill ends
    // at 22 + 90 + 1 = 113, well inside the 176 of the row.
    EXPECT_EQ(t.dc.Of("fill")[0].dst, (SkinRect{21, 0, 6 * int(text.size()) + 23, 18}));
    EXPECT_EQ(t.dc.Of("fill")[0].colour, (SkinRgb{255, 197, 155}));

    // A narrow control: the background stops two pixels short of the right edge.
    t.Draw(t.Row(enemies, 18, 50), false);
    EXPECT_EQ(GbkToUtf8(t.dc.Of("text")[0].text), "黑名单");
    // Unclipped, the fill would end at 22 + 36 + 1 = 59; the row is 50 wide, so it stops at 48.
    EXPECT_EQ(t.dc.Of("fill")[0].dst, (SkinRect{21, 18, 48, 36}));
    EXPECT_EQ(t.dc.Of("blit", 201).size(), 1u);
}

TEST(FriendTreePainter, HeaderHotRectangle) {
    Tree t;
    const FriendTreeRow row = t.Row({FriendGroup::kEnemies, nullptr}, 36, 600);
    // Text rectangle: after the 16-pixel image, the 38 blanks wide; hot to 16 pixels beyond, 16 tall centred.
    EXPECT_EQ(row.textRect, (SkinRect{19, 36, 19 + 6 * 38 + 4, 54}));
    // The right edge is 19 + 232 + 16 = 267. Sixteen pixels centred in an 18-pixel row leave one
    // above and one below, hence 37 to 53.
    EXPECT_EQ(CFriendTreePainter::HeaderHotRect(row), (SkinRect{0, 37, 19 + 232 + 16, 53}));
    struct Case {
        int x, y;
        bool hot;
    };
    // Left and top edges belong to the area, right and bottom do not: x 266 and y 52 are in, x 267
    // and y 53 are out.
    const Case cases[] = {{0, 37, true}, {266, 52, true}, {267, 45, false}, {10, 36, false}, {10, 53, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(CFriendTreePainter::InHeaderHotRect(row, c.x, c.y), c.hot);
    }
    CFriendInfo* r = t.Add(4, 1, 0, 0, "m");
    // The point lies inside the area a header would have at this height, so the refusal comes from
    // the row being a member.
    EXPECT_FALSE(CFriendTreePainter::InHeaderHotRect(t.Row({FriendGroup::kFriends, r}, 36, 600), 5, 45));
}

}  // namespace
}  // namespace zq
