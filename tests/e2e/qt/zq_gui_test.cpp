// End to end with the Qt client: zq started by zq-hall against a real zq-server, on private Xvfb displays,
// driven through XTest like a user and watched through its ZQ_TRACE lines and the X server's windows.
// Screenshots go to <build>/test-artifacts/. Every wait is bounded; nothing sleeps for a timer.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <set>
#include <thread>
#include <string>

#include "support/server_process.h"
#include "support/temp_folder.h"
#include "tests/e2e/qt/x11/gui_process.h"
#include "tests/e2e/qt/x11/x_session.h"
#include "ui/text/line_process.h"

namespace zq::gui {
namespace {

using test::CLineProcess;
using test::CTempFolder;
using test::e2e::CServerProcess;

const std::string kPassword = "pw-gui";
const std::string kMainTitle = "蓝鸽";
constexpr auto kWait = std::chrono::seconds(30);  // a bound, generous for sanitizer builds

// A picture that is more than a blank area: a window drawn with its skin has many colours.
int DistinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// One signed-in user: a display of its own (hot keys are per display), its folders, and the hall that
// started its zq. The hall's lines and zq's trace lines arrive merged in `hall`.
struct GuiPlayer {
    GuiPlayer(std::string a, std::string n) : account(std::move(a)), nickname(std::move(n)) {}
    std::string account;
    std::string nickname;
    int32_t id = 0;
    CXvfb xvfb;
    std::unique_ptr<CTrayOwner> tray;
    std::unique_ptr<CXClient> x;
    CTempFolder program, runtime, home;
    std::unique_ptr<CGuiProcess> hall;

    std::string Id() const { return std::to_string(id); }
    std::string ChatTitle(const GuiPlayer& friendPlayer) const { return "与 " + friendPlayer.nickname + " 聊天中"; }
    std::optional<size_t> Trace(const std::function<bool(const std::string&)>& matches, size_t from = 0) {
        return hall->WaitFor(matches, kWait, from);
    }
    std::optional<size_t> TraceStarting(const std::string& prefix, size_t from = 0) {
        return Trace([&](const std::string& l) { return StartsWith(l, prefix); }, from);
    }
};

class ZqGuiEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        m_zq = BuiltProgram("ui/shell/qt/zq");
        m_hallBinary = BuiltProgram("tools/hall/zq-hall");
        m_textBinary = BuiltProgram("ui/text/zq-text");
        if (m_zq.empty() || m_hallBinary.empty() || m_textBinary.empty() || CServerProcess::BinaryPath().empty())
            GTEST_SKIP() << "build zq, zq-text, zq-hall and zq-server (ZQ_BINARY_DIR names the build folder)";
        ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    }

    std::string Http() const { return "http://127.0.0.1:" + std::to_string(m_server.HttpPort()); }

    void AddUsers(std::initializer_list<GuiPlayer*> players) {
        for (GuiPlayer* p : players) {
            p->id = m_server.AddUser(p->account, kPassword, p->nickname, 3);
            ASSERT_NE(p->id, 0) << m_server.LastToolErrors();
        }
    }

    std::map<std::string, std::string> Env(GuiPlayer& p) const {
        return {{"ZQ_PROGRAM_FOLDER", p.program.Path()},
                {"ZQ_RUNTIME_DIR", p.runtime.Path()},
                {"XDG_CONFIG_HOME", p.home / "config"},
                {"XDG_DATA_HOME", p.home / "data"},
                {"XDG_RUNTIME_DIR", p.runtime.Path()},
                {"DISPLAY", p.xvfb.Name()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"ZQ_TRACE", "1"}};
    }

    // A display with a tray owner, then the hall with zq; returns once the tree lists `online` as online.
    void StartGui(GuiPlayer& p, const GuiPlayer* online) {
        ASSERT_TRUE(p.xvfb.Start()) << p.xvfb.Error();
        p.tray = std::make_unique<CTrayOwner>();
        ASSERT_TRUE(p.tray->Start(p.xvfb.Name()));
        p.x = std::make_unique<CXClient>(p.xvfb.Name());
        ASSERT_TRUE(p.x->Ok() && p.x->HasXTest());
        p.program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + Http() + "/zqconfig\n");
        p.hall = std::make_unique<CGuiProcess>(
            m_hallBinary,
            std::vector<std::string>{"--server", Http(), "--account", p.account, "--password", kPassword, "--client",
                                     m_zq},
            Env(p));
        ASSERT_TRUE(p.hall->Started());
        ASSERT_TRUE(p.hall->WaitFor([](const std::string& l) { return l == "link up"; }, kWait)) << p.hall->Output();
        if (online) {
            ASSERT_TRUE(p.TraceStarting("tree friend " + online->Id() + " online")) << p.hall->Output();
        }
    }

    // The friend as a terminal client, for lines it sends at a chosen moment.
    void StartText(GuiPlayer& p) {
        p.program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + Http() + "/zqconfig\n");
        std::map<std::string, std::string> env = {{"ZQ_PROGRAM_FOLDER", p.program.Path()},
                                                  {"ZQ_RUNTIME_DIR", p.runtime.Path()},
                                                  {"XDG_CONFIG_HOME", p.home / "config"},
                                                  {"XDG_DATA_HOME", p.home / "data"}};
        m_text = std::make_unique<CLineProcess>(m_textBinary, std::vector<std::string>{"--yes"}, env);
        ASSERT_TRUE(m_text->WaitForLine("window: hidden")) << m_text->Output();
        m_textHall = std::make_unique<CLineProcess>(
            m_hallBinary, std::vector<std::string>{"--server", Http(), "--account", p.account, "--password", kPassword},
            env);
        ASSERT_TRUE(m_textHall->WaitForLine("link up")) << m_textHall->Output();
        ASSERT_TRUE(m_text->WaitForLine("caption: " + p.nickname + "（在线）")) << m_text->Output();
    }

    void Shot(GuiPlayer& p, const std::string& name, const QRect& area = {}) {
        const std::string path = ArtifactPath(name);
        EXPECT_TRUE(p.x->SavePng(path, area)) << path;
    }

    // A mapped window is drawn a moment later: waits until its area shows more than a blank fill.
    static bool WaitPainted(GuiPlayer& p, const QRect& area) {
        const auto deadline = Clock::now() + kWait;
        while (DistinctColours(p.x->Grab(area)) <= 8) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string m_zq, m_hallBinary, m_textBinary;
    CServerProcess m_server;
    std::unique_ptr<CLineProcess> m_text, m_textHall;
};

// The buddy list: zq starts hidden behind its tray icon, a line from the friend waits unread, the hot key
// opens it in a chat window, and the hall's show brings up the main window with the friend online.
TEST_F(ZqGuiEndToEnd, HotKeyOpensTheWaitingLineAndTheHallShowsTheBuddyList) {
    GuiPlayer alice{"alice", "爱丽丝"}, bob{"bob", "小波"};
    ASSERT_NO_FATAL_FAILURE(AddUsers({&alice, &bob}));
    ASSERT_TRUE(m_server.Befriend(alice.id, bob.id));
    ASSERT_NO_FATAL_FAILURE(StartText(bob));
    ASSERT_NO_FATAL_FAILURE(StartGui(alice, &bob));

    // Started hidden: only the tray icon, no main window on the screen.
    ASSERT_TRUE(alice.tray->WaitIcon(Clock::now() + kWait)) << alice.hall->Output();
    EXPECT_FALSE(alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle), std::chrono::milliseconds(0)));

    const size_t before = alice.hall->LineCount();
    ASSERT_TRUE(m_text->Write("say " + alice.Id() + " hello from bob"));
    ASSERT_TRUE(alice.TraceStarting("tray animation", before)) << alice.hall->Output();
    ASSERT_TRUE(alice.x->PressKeys({"Control_L", "Alt_L", "x"}));
    ASSERT_TRUE(alice.TraceStarting("chat window " + bob.Id() + " shown", before)) << alice.hall->Output();
    EXPECT_TRUE(alice.Trace([&](const std::string& l) { return l == "chat line " + bob.Id() + " hello from bob"; },
                            before))
        << alice.hall->Output();
    const auto chat = alice.x->WaitWindow(CXClient::ViewableTitled(alice.ChatTitle(bob)));
    EXPECT_TRUE(chat) << "no chat window on the screen";
    if (chat && WaitPainted(alice, chat->rect)) Shot(alice, "hot-key-chat-window.png", chat->rect);

    ASSERT_TRUE(alice.hall->Write("show"));
    const auto main = alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle));
    ASSERT_TRUE(main) << alice.hall->Output();
    EXPECT_TRUE(alice.TraceStarting("window shown", before)) << alice.hall->Output();
    EXPECT_TRUE(WaitPainted(alice, main->rect));
    Shot(alice, "buddy-list.png", main->rect);
    Shot(alice, "buddy-list-screen.png");
}

}  // namespace
}  // namespace zq::gui
