/*
 * Drives the web panel windows through recording views: opening, the delayed first navigation, the
 * browser's place inside the frame, closing, and the text shown for an address. CWebPanels creates
 * the dialogs and the views log what the dialogs ask of them, so the tests call OnTimer, OnSize
 * and OnClose by hand in place of a real window. Navigation hangs on a timer that OnTimer uses up
 * and OnClose cancels.
 */
#include "ui/shell/web_panel_dlg.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"
#include "support/recording_shell_views.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

class WebPanelTest : public ::testing::Test {
protected:
    // Order matters: the folder's path feeds the environment variable, and the panels are built on
    // the views, so both sources stand above their users.
    test::CTempFolder folder;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CRecordingShellViews views;
    CWebPanels panels{views};
};

TEST_F(WebPanelTest, OpensSizedCentredAndNavigatesOnlyOnItsTimer) {
    CWebPanelDlg& dlg = panels.Open(Utf8ToGbk("礼品"), "https://gift.zq.example/p?x=1");
    ASSERT_EQ(views.webPanelViews.size(), 1u);
    test::CRecordingWebPanelView& v = *views.webPanelViews[0];
    EXPECT_EQ(v.creates, 1);
    EXPECT_EQ(GbkToUtf8(v.title), "礼品");
    EXPECT_TRUE(dlg.HasMinimiseButton());
    // sized without moving, then centred and shown
    EXPECT_EQ(v.window, (SkinRect{100, 50, 100 + 622, 50 + 549}));
    EXPECT_TRUE(v.centred);
    EXPECT_TRUE(v.visible);
    // the window is up before the page is asked for
    EXPECT_TRUE(v.navigations.empty());
    ASSERT_EQ(v.timers.count(CWebPanelDlg::kNavigateTimer), 1u);
    EXPECT_EQ(v.timers[CWebPanelDlg::kNavigateTimer], 1u);
    dlg.OnTimer(7);  // not its timer
    EXPECT_TRUE(v.navigations.empty());
    dlg.OnTimer(CWebPanelDlg::kNavigateTimer);
    EXPECT_EQ(v.navigations, std::vector<std::string>{"https://gift.zq.example/p?x=1"});
    // The timer works once: handling it removes it, otherwise the page would be asked for again at
    // the next tick.
    EXPECT_EQ(v.timers.count(CWebPanelDlg::kNavigateTimer), 0u);
}

TEST_F(WebPanelTest, BrowserFillsTheFrameInsideAtEverySize) {
    struct Case {
        int width, height;
        SkinRect browser;
    } const cases[] = {
        {622, 549, {3, 27, 619, 542}},
        {800, 600, {3, 27, 797, 593}},
        {100, 60, {3, 27, 97, 53}},
    };
    CWebPanelDlg& dlg = panels.Open("t", "https://a.example/");
    test::CRecordingWebPanelView& v = *views.webPanelViews[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(CWebPanelDlg::BrowserRect({0, 0, c.width, c.height}), c.browser);
        // The window stands at 10,10 while the expected rectangle is the same as for 0,0, so the
        // browser is placed relative to its window and not to the screen.
        v.window = {10, 10, 10 + c.width, 10 + c.height};
        dlg.OnSize();
        ASSERT_FALSE(v.browserPlaces.empty());
        EXPECT_EQ(v.browserPlaces.back(), c.browser);
    }
    // before the browser control exists nothing is placed
    v.browser = false;
    const size_t placed = v.browserPlaces.size();
    dlg.OnSize();
    EXPECT_EQ(v.browserPlaces.size(), placed);
}

TEST_F(WebPanelTest, GiftPageTwiceGivesTwoWindowsAndAMissingPasswordAnEmptyValue) {
    CWebPanelDlg& first = panels.OpenGiftPage("player7", "", 1);
    // The & in this password would end the userpwd value and begin a new parameter if it went in
    // as it is; it becomes %26, and the blank %20.
    CWebPanelDlg& second = panels.OpenGiftPage("player7", "p&w d", 1);
    ASSERT_EQ(views.webPanelViews.size(), 2u);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(GbkToUtf8(first.Title()), "礼品");
    EXPECT_EQ(first.Url(), "https://gift.zq.example/giftsys/giftsyslogin.php?username=player7&userpwd=&logintype=1");
    // the values cannot add parameters of their own
    EXPECT_EQ(second.Url(),
              "https://gift.zq.example/giftsys/giftsyslogin.php?username=player7&userpwd=p%26w%20d&logintype=1");
    EXPECT_EQ(panels.Windows().size(), 2u);

    // closing one leaves the other; the closed one goes at the next open
    first.OnClose();
    EXPECT_TRUE(first.Closed());
    EXPECT_FALSE(views.webPanelViews[0]->visible);
    EXPECT_EQ(panels.Windows(), std::list<CWebPanelDlg*>{&second});
    panels.Open("t", "https://a.example/");
    EXPECT_EQ(panels.Windows().size(), 2u);
    EXPECT_TRUE(views.webPanelViews[1]->visible);
}

TEST_F(WebPanelTest, ClosingBeforeTheTimerNavigatesNowhere) {
    CWebPanelDlg& dlg = panels.Open("t", "https://a.example/");
    dlg.OnClose();
    // Navigation starts from OnTimer, so with the timer gone the closed window has nothing left
    // that would load the page.
    EXPECT_EQ(views.webPanelViews[0]->timers.count(CWebPanelDlg::kNavigateTimer), 0u);
}

TEST(WebPanelDisplayUrl, MasksPasswordValuesOnly) {
    struct Case {
        const char* url;
        const char* shown;
    } const cases[] = {
        {"https://g.example/l.php?username=a&userpwd=secret&logintype=3",
         "https://g.example/l.php?username=a&userpwd=***&logintype=3"},
        {"https://g.example/l.php?username=a&userpwd=&logintype=3",
         "https://g.example/l.php?username=a&userpwd=***&logintype=3"},
        {"https://g.example/l.php?UserPwd=s#top", "https://g.example/l.php?UserPwd=***#top"},
        {"https://g.example/l.php?password=s&pwd=t", "https://g.example/l.php?password=***&pwd=***"},
        {"https://g.example/imad/imad.html", "https://g.example/imad/imad.html"},
        {"https://g.example/l.php?userpwdx=s&userpwd", "https://g.example/l.php?userpwdx=s&userpwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CWebPanelDlg::DisplayUrl(c.url), c.shown);
    }
}

}  // namespace
}  // namespace zq
