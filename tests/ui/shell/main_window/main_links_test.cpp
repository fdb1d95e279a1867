/*
 * Checks how the main window turns its link commands into web addresses and carries them out. The
 * address tests call CMainLinks directly, with environment variables pointing the program and
 * configuration folders at temporary ones, so an ini file written by a test decides the hosts. The
 * command tests send ids to a CMainDlg built over recording ports and read back which addresses,
 * programs, hides and shows were asked for. The last two tests use a logged-in client and look at
 * its gift windows, chats and histories.
 */
#include "ui/shell/main_links.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/main_dlg.h"
#include "platform/gbk_text.h"
#include "support/logged_in_client.h"
#include "support/main_dlg_ports.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

class MainLinksTest : public ::testing::Test {
protected:
    // Members are constructed in the order written, so both folders exist before their paths go
    // into the environment, and they are destroyed in reverse, the variables first. Moving the
    // folders below the variables would read unconstructed objects.
    test::CTempFolder folder;
    test::CTempFolder config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
};

TEST_F(MainLinksTest, DefaultAddressesAreHttpsWithTheFixedPaths) {
    const struct {
        int command;
        const char* url;
    } cases[] = {
        {1002, "https://portal.zq.example/richcenter/userlogin.php"},
        {1003, "https://portal.zq.example/"},
        {1004, "https://bbs.zq.example/itmain.php"},
        {1005, "https://news.zq.example/"},
        {1006, "https://music.zq.example/top100.html"},
        {32779, "https://mail.zq.example/login.php"},
        {1007, ""},  // a window of its own, not a shell address
        {32790, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(CMainLinks::UrlFor(c.command), c.url);
    }
    EXPECT_EQ(CMainLinks::AdvertUrl(), "https://ad.zq.example/imad/imad.html");
}

TEST_F(MainLinksTest, HostsComeFromTheProgramIniAndAreReadAgainEachTime) {
    // Three ways a value acts: GamePortal replaces the host and keeps the fixed path, without
    // doubling the slash; an empty News counts as unset; MusicPage stands for the whole address,
    // so nothing is appended to it.
    folder.Write("ZQ.ini", "[portal]\nGamePortal=http://127.0.0.1:8080/\nNews=\nMusicPage=https://m.example/chart\n");
    EXPECT_EQ(CMainLinks::UrlFor(1002), "http://127.0.0.1:8080/richcenter/userlogin.php");
    EXPECT_EQ(CMainLinks::UrlFor(1005), "https://news.zq.example/");  // empty: the default
    EXPECT_EQ(CMainLinks::UrlFor(1006), "https://m.example/chart");
    // This write drops GamePortal, so 1002 must fall back to its default, which shows that no
    // earlier value is kept. The section name matches in capitals too, and a host without a
    // trailing slash still gets one before the path.
    folder.Write("ZQ.ini", "[PORTAL]\ncommunity=https://forum.example\n");
    EXPECT_EQ(CMainLinks::UrlFor(1004), "https://forum.example/itmain.php");
    EXPECT_EQ(CMainLinks::UrlFor(1002), "https://portal.zq.example/richcenter/userlogin.php");
}

TEST_F(MainLinksTest, GiftPageEncodesAccountAndPassword) {
    const struct {
        std::string account, password, query;
    } cases[] = {
        {"alice", "s3cret", "username=alice&userpwd=s3cret&logintype=1"},
        {"a&b=c", "p#w d?", "username=a%26b%3Dc&userpwd=p%23w%20d%3F&logintype=1"},
        {"bob", "", "username=bob&userpwd=&logintype=1"},  // no password held: an empty value
        {Utf8ToGbk("爱丽"), "x/y%", "username=%B0%AE%C0%F6&userpwd=x%2Fy%25&logintype=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Reserved characters become % and two hex digits, so an '&' or '=' in an account cannot
        // start another parameter: a&b=c gives a%26b%3Dc. The encoding works on GBK bytes, which
        // is why two Chinese characters give four codes and not the six of UTF-8.
        EXPECT_EQ(CMainLinks::GiftPageUrl(c.account, c.password, CMainLinks::kGiftFromMainWindow),
                  "https://gift.zq.example/giftsys/giftsyslogin.php?" + c.query);
    }
    EXPECT_EQ(CMainLinks::PercentEncode("-._~AZaz09"), "-._~AZaz09");
}

// The commands as the main window carries them out: links through the shell, the games command through the
// registered hall program, never a shell command line.
class MainCommandsTest : public MainLinksTest {
protected:
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", config.Path()};
    test::CMainDlgPorts ports;
    CMainDlg dlg{ports.Ports()};
};

TEST_F(MainCommandsTest, LinkCommandsOpenTheirAddresses) {
    for (int id : {1002, 1003, 1004, 1005, 1006, 32779}) dlg.OnCommand(id);
    EXPECT_EQ(ports.shell.urls,
              (std::vector<std::string>{CMainLinks::UrlFor(1002), CMainLinks::UrlFor(1003), CMainLinks::UrlFor(1004),
                                        CMainLinks::UrlFor(1005), CMainLinks::UrlFor(1006),
                                        CMainLinks::UrlFor(32779)}));
    EXPECT_TRUE(ports.shell.programs.empty());
}

TEST_F(MainCommandsTest, GamesStartTheRegisteredProgramAsItIs) {
    dlg.OnCommand(kCmdGames);  // not registered: nothing
    EXPECT_TRUE(ports.shell.programs.empty());
    std::filesystem::create_directories(config / "zq");
    config.Write("zq/registry.ini", "[SOFTWARE\\MARLO\\MARLOGAME\\gamehall]\nEXEPATH=/opt/hall/hall --x; rm -rf ~\n");
    // The same dialog already ran this command before the file existed, so the registration is
    // looked up when the command runs, not at construction.
    dlg.OnCommand(kCmdGames);
    // The whole value names the program: no argument splitting, no shell.
    EXPECT_EQ(ports.shell.programs, (std::vector<std::string>{"/opt/hall/hall --x; rm -rf ~"}));
    EXPECT_TRUE(ports.shell.urls.empty());
}

TEST_F(MainCommandsTest, TheFirstShowIsTurnedIntoHiding) {
    EXPECT_TRUE(dlg.HideAtFirstShow());
    // The first request is answered false and hides the window once; the later ones are answered
    // true and leave the hide count at 1.
    EXPECT_FALSE(dlg.OnShowRequest());
    EXPECT_EQ(ports.window.hides, 1);
    EXPECT_TRUE(dlg.OnShowRequest());
    EXPECT_TRUE(dlg.OnShowRequest());
    EXPECT_EQ(ports.window.hides, 1);
    // "打开蓝鸽" shows it; the close request hides it again.
    dlg.OnCommand(kCmdOpen);
    EXPECT_EQ(ports.window.shows, 1);
    dlg.OnClose();
    EXPECT_EQ(ports.window.hides, 2);
}

TEST(MainGiftPage, EachPressOpensAGiftWindowWithTheEncodedLogin) {
    test::CLoggedInClient client;
    LoginReply reply;
    reply.m_account = "a&b c";
    client.Login(reply);
    auto& views = client.Ports().shellViews.webPanelViews;
    client.Dlg().OnCommand(1007);
    client.Dlg().OnCommand(1007);
    ASSERT_EQ(views.size(), 2u);  // two independent windows
    ASSERT_NE(client.Dlg().WebPanels(), nullptr);
    EXPECT_EQ(client.Dlg().WebPanels()->Windows().size(), 2u);
    for (const auto* view : views) {
        ASSERT_NE(view->dlg, nullptr);
        EXPECT_EQ(GbkToUtf8(view->dlg->Title()), "礼品");
        // The hall's password text ("secret") and the account, each encoded; the login type of the button.
        EXPECT_EQ(view->dlg->Url(),
                  "https://gift.zq.example/giftsys/giftsyslogin.php?username=a%26b%20c&userpwd=secret&logintype=1");
    }
    // UrlFor(1007) is empty, so the gift page must not reach the shell in addition to the client's
    // own window.
    EXPECT_TRUE(client.Ports().shell.urls.empty());
}

// The friend menu's "查看聊天记录" and the tree's double click, on the selected row: a blacklist entry opens
// nothing, a friend's hidden window is shown (and its history for the menu command).
TEST(MainTreeCommands, HistoryAndDoubleClickFollowTheSelection) {
    test::CLoggedInClient client;
    client.Login();
    CFriendTree& tree = client.Dlg().Tree();
    auto add = [&](int32_t id, bool enemy) {
        auto record = std::make_unique<CFriendInfo>();
        record->m_userId = id;
        record->m_nickname = "n" + std::to_string(id);
        // The pointer comes from the tree's result because the local unique_ptr ends with the
        // lambda, and selecting a row later needs the record's address.
        return enemy ? tree.AddEnemy(record).record : tree.AddFriend(record).record;
    };
    CFriendInfo* friendRow = add(20001, false);
    CFriendInfo* enemyRow = add(20002, true);
    auto& chats = client.Ports().chatViews;

    // The blacklist row goes first, before a chat has been opened, so a null result below means
    // that none was made.
    tree.SelectItem(FriendTreeItem{FriendGroup::kEnemies, enemyRow});
    client.Dlg().OnTreeDoubleClick();
    client.Dlg().OnCommand(kCmdViewHistory);
    EXPECT_EQ(chats.Chat(20002), nullptr);
    EXPECT_EQ(chats.History(20002), nullptr);

    tree.SelectItem(FriendTreeItem{FriendGroup::kFriends, friendRow});
    client.Dlg().OnTreeDoubleClick();
    ASSERT_NE(chats.Chat(20001), nullptr);
    EXPECT_TRUE(chats.Chat(20001)->visible);
    // Set by hand on the fake view, so the menu command must be what makes it visible again.
    chats.Chat(20001)->visible = false;  // closed: hidden, not destroyed
    client.Dlg().OnCommand(kCmdViewHistory);
    EXPECT_TRUE(chats.Chat(20001)->visible);
    ASSERT_NE(chats.History(20001), nullptr);
    EXPECT_TRUE(chats.History(20001)->visible);
}

}  // namespace
}  // namespace zq
