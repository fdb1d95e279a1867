#include "ui/shell/main_window_layout.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"
#include "support/recording_canvas.h"
#include "tests/ui/shell/fake_dialog_view.h"
#include "ui/shell/skin_dialog.h"

namespace zq {
namespace {

// The layout rule against the template's own rectangles (192×422: the rule reproduces them) and a larger
// window: the tree grows, the panel and the links keep their sizes and their distances from the centre.
TEST(MainWindowLayout, PlacesTreePanelAndLinksByTheRule) {
    struct Case {
        int w, h;
        SkinRect tree, advert, link1002, link1007;
    };
    const Case cases[] = {
        {192, 422, {8, 90, 184, 302}, {10, 327, 186, 387}, {6, 391, 32, 415}, {155, 391, 181, 415}},
        // c = 150: the panel's right edge 60 from the right, 1002's 214 and 1007's 65.
        {300, 600, {8, 90, 292, 480}, {64, 505, 240, 565}, {60, 569, 86, 593}, {209, 569, 235, 593}},
        // An odd width: c rounds down (c = 96 for 193).
        {193, 422, {8, 90, 185, 302}, {11, 327, 187, 387}, {7, 391, 33, 415}, {156, 391, 182, 415}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(CMainWindowLayout::TreeRect(c.w, c.h), c.tree);
        EXPECT_EQ(CMainWindowLayout::AdvertRect(c.w, c.h, 176, 60), c.advert);
        EXPECT_EQ(CMainWindowLayout::LinkRect(1002, c.w, c.h, 26, 24), c.link1002);
        EXPECT_EQ(CMainWindowLayout::LinkRect(1007, c.w, c.h, 26, 24), c.link1007);
    }
    // The right-edge distances of all six from c.
    const int expected[] = {64, 32, 3, -25, -55, -85};
    for (int id = 1002; id <= 1007; ++id) EXPECT_EQ(CMainWindowLayout::LinkRightDistance(id, 0), expected[id - 1002]);
}

TEST(MainWindowLayout, LinkButtonsHaveTheirTextsAndPictures) {
    const char* tips[] = {"充值", "游戏", "社区", "新闻", "音乐", "礼品"};
    for (int id = 1002; id <= 1007; ++id) {
        EXPECT_EQ(GbkToUtf8(CMainWindowLayout::LinkToolTip(id)), tips[id - 1002]);
        EXPECT_EQ(CMainWindowLayout::LinkPicture(id), 232 + (id - 1002));
    }
    EXPECT_TRUE(CMainWindowLayout::LinkToolTip(1022).empty());
    EXPECT_FALSE(CMainWindowLayout::IsLinkButton(1022));
    // The face is a half-open rectangle, as the platform's point test.
    EXPECT_TRUE(CMainWindowLayout::InFace(6, 29));
    EXPECT_TRUE(CMainWindowLayout::InFace(39, 62));
    EXPECT_FALSE(CMainWindowLayout::InFace(40, 40));
    EXPECT_FALSE(CMainWindowLayout::InFace(20, 63));
}

class MainWindowPaint : public ::testing::Test {
protected:
    void SetUp() override {
        window.window = {0, 0, 192, 422};
        canvas.AddBitmap(167, 4832, 32);
        for (int id : {172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187})
            canvas.AddBitmap(id, 2, 2);
        for (int id : {188, 189, 190}) canvas.AddBitmap(id, 3, 19);
        skin.SetTitleIsPicture(true);  // as the main window has it: no caption text
    }
    std::vector<test::CRecordingCanvas::Call> Texts() const { return canvas.Of("text"); }

    test::CFakeDialogView window;
    CSkinDialog skin{102, window};
    test::CRecordingCanvas canvas;
};

TEST_F(MainWindowPaint, BeforeTheLoginShowsTheDefaultFaceAndLoggingIn) {
    MainCaption caption{false, 9, Utf8ToGbk("登录中")};
    CMainWindowLayout::Paint(canvas, skin, window.ClientRect(), 327, caption);

    const auto faces = canvas.Of("blit", 167);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].dst, (SkinRect{7, 30, 39, 62}));
    EXPECT_EQ(faces[0].src, (SkinRect{32, 0, 64, 32}));  // face 1, whatever the profile holds

    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(GbkToUtf8(texts[0].text), "我的聊天室");
    EXPECT_EQ(texts[0].dst.left, (186 - 6) / 2 - 30);
    EXPECT_EQ(texts[0].dst.top, 72);
    EXPECT_EQ(GbkToUtf8(texts[1].text), "广告");
    EXPECT_EQ(texts[1].dst.left, 12);
    EXPECT_LT(texts[1].dst.top + 12, 327);  // above the panel, inside the lower strip
    EXPECT_GE(texts[1].dst.top, 422 - 119);
    EXPECT_EQ(texts[0].colour, kSkinWhite);
    EXPECT_FALSE(texts[0].bold);

    EXPECT_EQ(GbkToUtf8(texts[2].text), "登录中");
    EXPECT_EQ(texts[2].dst.left, 70);
    EXPECT_EQ(texts[2].dst.top, 37);
    EXPECT_EQ(texts[2].colour, (SkinRgb{255, 255, 0}));
    EXPECT_TRUE(texts[2].bold);
    EXPECT_EQ(texts[2].pixelSize, 12);
}

TEST_F(MainWindowPaint, LoggedInShowsTheOwnFaceAndTheStateLine) {
    MainCaption caption{true, 9, Utf8ToGbk("爱丽丝（离线）")};
    CMainWindowLayout::Paint(canvas, skin, window.ClientRect(), 327, caption);
    const auto faces = canvas.Of("blit", 167);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].src.left, 9 * 32);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(GbkToUtf8(texts[2].text), "爱丽丝（离线）");
    EXPECT_EQ(texts[2].dst.left, 53);
    EXPECT_EQ(texts[2].dst.top, 32);

    // A face index beyond the strip draws no face (and no piece of another picture).
    canvas.Clear();
    CMainWindowLayout::Paint(canvas, skin, window.ClientRect(), 327, {true, 151, caption.text});
    EXPECT_TRUE(canvas.Of("blit", 167).empty());
}

TEST_F(MainWindowPaint, PanelsAndStripsFollowTheWindowRectangle) {
    window.window = {0, 0, 300, 600};
    CMainWindowLayout::Paint(canvas, skin, window.ClientRect(), 505, {});
    // The white inside of the inner panel.
    bool white = false;
    for (const auto& f : canvas.Of("fill"))
        if (f.dst == SkinRect{7, 68, 294, 501} && f.colour == kSkinWhite) white = true;
    EXPECT_TRUE(white);
    // Both strips start with their left cap at x = 8: at y = 69 and at the bottom minus 119.
    std::vector<int> capRows;
    for (const auto& b : canvas.Of("blit", 190)) capRows.push_back(b.dst.top);
    EXPECT_EQ(capRows, (std::vector<int>{69, 481}));
    // Right caps end at 8 + width − 15.
    for (const auto& b : canvas.Of("blit", 188)) EXPECT_EQ(b.dst.right, 8 + 300 - 15);
    // The outer frame's bottom-right corner sits at (right − 4, bottom − 33).
    const auto corner = canvas.Of("blit", 173);
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].dst.right, 296);
    EXPECT_EQ(corner[0].dst.bottom, 567);
}

}  // namespace
}  // namespace zq
