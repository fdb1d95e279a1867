#include "ui/shell/profile_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "recording_settings_views.h"
#include "support/recording_canvas.h"
#include "support/recording_main_window.h"
#include "support/temp_folder.h"
#include "ui/shell/info_page.h"
#include "ui/shell/portal_pages.h"

namespace zq {
namespace {

CProfileCard Card(const char* nicknameUtf8, int gender, int figure, int face) {
    return {"acc01", Utf8ToGbk(nicknameUtf8), gender, figure, face};
}

TEST(ProfileDlg, TitledWithTheNicknameAndShowsTheAccountReadOnly) {
    // With an empty nickname the suffix stands alone as the title; no placeholder name is put in
    // front.
    const std::pair<const char*, const char*> titles[] = {{"小明", "小明的个人资料"}, {"", "的个人资料"}};
    for (const auto& [nickname, title] : titles) {
        SCOPED_TRACE(title);
        test::CFakeProfileView view;
        test::CRecordingShell shell;
        test::CRecordingCanvas dc;
        CProfileDlg dlg(view, shell);
        dlg.SetCard(Card(nickname, 0, 0, 3));
        dlg.OnInitDialog(dc);
        EXPECT_EQ(GbkToUtf8(view.text), title);
        EXPECT_EQ(view.texts[1003], "acc01");
        // Must be an ASSERT: the next line indexes the same map and dereferences the result, which
        // would be null for a missing id.
        ASSERT_TRUE(view.edits.count(1003));
        EXPECT_TRUE(view.edits[1003]->ReadOnlyTyping());
        EXPECT_TRUE(view.centred);
        // The count together with the ids below pins the exact set: a fourth button fails here, a
        // replaced one fails in the loop.
        EXPECT_EQ(view.buttons.size(), 3u);
        for (int id : {1, 1026, 1027}) EXPECT_TRUE(view.buttons.count(id)) << id;
    }
}

TEST(ProfileCard, AnotherUsersCardIsTheReply) {
    ProfileReply reply;
    reply.m_account = "acc02";
    reply.m_nickname = "nick";
    reply.m_gender = 1;
    reply.m_figureFlag = 5;
    reply.m_faceIndex = 40;
    reply.m_membership = 1;
    const CProfileCard card = CProfileCard::FromReply(reply);
    EXPECT_EQ(card.m_account, "acc02");
    EXPECT_EQ(card.m_nickname, "nick");
    EXPECT_EQ(card.m_gender, 1);
    EXPECT_EQ(card.m_figure, 5);
    EXPECT_EQ(card.m_face, 40);
}

// Figure and gender by their values, in both columns; the labels, the nickname and the face where each
// column places them.
TEST(ProfileCard, PaintsTheCardInBothColumns) {
    struct Case {
        CProfileCard::Column column;
        int gender, figure;
        int picture, pictureX, pictureY;
        const char* genderText;
        int genderX, genderY;
        int labelX, labelY0, nickX, nickY, faceX, faceY;
    };
    // Figure 0 picks picture 218, while 7 and -1 both pick 219; gender 0 is 男, and 1 and 2 are
    // both 女. The page column puts texts and face 10 left and 20 up from the dialog's (label
    // 190,133 becomes 180,113), but the figure moves up only. 女 sits one pixel lower than 男, 194
    // against 193.
    const Case cases[] = {
        {CProfileCard::kDialog, 0, 0, 218, 9, 60, "男", 234, 193, 190, 133, 234, 163, 190, 80},
        {CProfileCard::kDialog, 2, 7, 219, 9, 60, "女", 234, 194, 190, 133, 234, 163, 190, 80},
        {CProfileCard::kPage, 0, -1, 219, 9, 40, "男", 224, 173, 180, 113, 224, 143, 180, 60},
        {CProfileCard::kPage, 1, 0, 218, 9, 40, "女", 224, 174, 180, 113, 224, 143, 180, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.column) * 100 + c.gender * 10 + c.figure);
        test::CRecordingCanvas dc;
        for (int id : {217, 218, 219}) dc.AddBitmap(id, 10, 10);
        // A strip of 32-pixel faces: 4832 / 32 = 151, so the valid indexes are 0 to 150.
        dc.AddBitmap(167, 4832, 32);
        const CProfileCard card = Card("小明", c.gender, c.figure, 5);
        card.Paint(dc, c.column,
                   c.column == CProfileCard::kDialog ? SkinRect{0, 0, 420, 336} : SkinRect{0, 0, 394, 294});

        const auto figure = dc.Of("blit", c.picture);
        ASSERT_EQ(figure.size(), 1u);
        EXPECT_EQ(figure[0].dst.left, c.pictureX);
        EXPECT_EQ(figure[0].dst.top, c.pictureY);
        EXPECT_TRUE(dc.Of("blit", c.picture == 218 ? 219 : 218).empty());
        const auto face = dc.Of("blit", 167);
        ASSERT_EQ(face.size(), 1u);
        EXPECT_EQ(face[0].dst, (SkinRect{c.faceX, c.faceY, c.faceX + 32, c.faceY + 32}));
        // Face 5 is cut from x 160 to 192 of the strip and drawn unscaled.
        EXPECT_EQ(face[0].src, (SkinRect{5 * 32, 0, 6 * 32, 32}));

        std::vector<std::string> texts;
        // Each text becomes "text@left,top/size" in drawing order, so one string comparison covers
        // content, place and size, and the indexes below also fix the order.
        for (const auto& t : dc.Of("text"))
            texts.push_back(GbkToUtf8(t.text) + "@" + std::to_string(t.dst.left) + "," + std::to_string(t.dst.top) +
                            "/" + std::to_string(t.pixelSize));
        const std::string x = std::to_string(c.labelX);
        const int step = 30;
        // The account number is not among the six: the card paints its label, and the value is
        // shown by edit 1003.
        ASSERT_EQ(texts.size(), 6u);
        // For the heading just the words are compared; its position and size are left open.
        EXPECT_EQ(texts[0].substr(0, texts[0].find('@')), "个人资料");
        EXPECT_EQ(texts[1], "账号: @" + x + "," + std::to_string(c.labelY0) + "/13");
        EXPECT_EQ(texts[2], "昵称: @" + x + "," + std::to_string(c.labelY0 + step) + "/13");
        EXPECT_EQ(texts[3], "性别: @" + x + "," + std::to_string(c.labelY0 + 2 * step) + "/13");
        EXPECT_EQ(texts[4], "小明@" + std::to_string(c.nickX) + "," + std::to_string(c.nickY) + "/12");
        EXPECT_EQ(texts[5], std::string(c.genderText) + "@" + std::to_string(c.genderX) + "," +
                                std::to_string(c.genderY) + "/12");
        for (const auto& t : dc.Of("text")) EXPECT_EQ(t.colour, t.bold ? kSkinWhite : kSkinBlack);
    }
}

TEST(ProfileCard, AFaceTheImageListDoesNotHoldDrawsNothing) {
    // One below the first face, one past the last (150), and an index whose left edge, 32 times
    // 2^30, does not fit in a 32-bit int.
    for (int face : {-1, 151, 1 << 30}) {
        test::CRecordingCanvas dc;
        dc.AddBitmap(167, 4832, 32);
        Card("x", 0, 0, face).Paint(dc, CProfileCard::kDialog, {0, 0, 420, 336});
        EXPECT_TRUE(dc.Of("blit", 167).empty()) << face;
    }
}

// The member and point-centre pages: scheme and host from "ZQ.ini" [portal] GamePortal, fixed paths.
class PortalPagesTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder has to exist before its
    // path goes into the environment, and it outlives that setting.
    test::CTempFolder folder;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CRecordingShell shell;
};

TEST_F(PortalPagesTest, ProfileButtonsOpenThePortalPagesOfTheConfiguredHost) {
    struct Case {
        const char* ini;  // nullptr: no ZQ.ini
        const char* host;
    };
    // The case without a file has to come first, because the folder is shared by all cases and a
    // written ZQ.ini stays there. The others show that section and key match in any letter case, a
    // trailing slash is dropped, a port is kept, and an empty value falls back to the default
    // host.
    const Case cases[] = {
        {nullptr, "https://portal.zq.example"},
        {"[common]\nSrvConfigXml=http://x/cfg\n", "https://portal.zq.example"},
        {"[Portal]\ngameportal=https://games.test/\n", "https://games.test"},
        {"[portal]\nGamePortal=http://127.0.0.1:8080\n", "http://127.0.0.1:8080"},
        {"[portal]\nGamePortal=\n", "https://portal.zq.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        if (c.ini) folder.Write("ZQ.ini", c.ini);
        test::CFakeProfileView view;
        test::CRecordingCanvas dc;
        CProfileDlg dlg(view, shell);
        dlg.OnInitDialog(dc);
        // The shell belongs to the fixture and keeps the addresses of the previous case, unlike
        // the view, which is new each time round.
        shell.urls.clear();
        dlg.OnCommand(1026);
        dlg.OnCommand(1027);
        EXPECT_EQ(shell.urls, (std::vector<std::string>{std::string(c.host) + "/member/huiyuan.htm",
                                                        std::string(c.host) + "/richcenter/userlogin.php"}));
        // Opening a portal page leaves the dialog open; command 1 is what ends it, with 1 as the
        // result.
        EXPECT_TRUE(view.ends.empty());
        dlg.OnCommand(1);
        EXPECT_EQ(view.ends, (std::vector<int>{1}));
    }
}

TEST_F(PortalPagesTest, TheInformationPageOpensTheSamePagesAndSwitchesItsButtonsToTheWhiteSet) {
    folder.Write("ZQ.ini", "[portal]\nGamePortal=https://games.test\n");
    test::CFakeInfoPageView view;
    test::CRecordingCanvas dc;
    CInfoPage page(view, shell);
    page.SetCard(Card("x", 0, 0, 1));
    page.OnInitDialog(dc);
    EXPECT_EQ(view.texts[1003], "acc01");
    EXPECT_TRUE(page.AccountEdit().ReadOnlyTyping());
    page.OnCommand(1026);
    page.OnCommand(1027);
    EXPECT_EQ(shell.urls, (std::vector<std::string>{"https://games.test/member/huiyuan.htm",
                                                    "https://games.test/richcenter/userlogin.php"}));
    // Read before the erase to show that OnEraseBkgnd makes the switch, not OnInitDialog.
    EXPECT_EQ(page.MemberButton().PictureSet(), 0);
    page.OnEraseBkgnd(dc);
    EXPECT_EQ(page.MemberButton().PictureSet(), 1);
    EXPECT_EQ(page.PointCentreButton().PictureSet(), 1);

    // The dialog's buttons are held to the same switch to set 1 on erase.
    test::CFakeProfileView dlgView;
    CProfileDlg dlg(dlgView, shell);
    dlg.OnInitDialog(dc);
    dlg.OnEraseBkgnd(dc);
    EXPECT_EQ(dlg.MemberButton().PictureSet(), 1);
    EXPECT_EQ(dlg.PointCentreButton().PictureSet(), 1);
}

}  // namespace
}  // namespace zq
