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
#include "frontends/qt/messaging/face_pictures.h"
#include "ui/shell/resource_catalog.h"
#include "support/temp_folder.h"
#include "tests/e2e/qt/x11/gui_process.h"
#include "tests/e2e/qt/x11/x_session.h"
#include "tests/frontends/text/line_process.h"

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

// Where `picture` is drawn in `shot` (its opaque pixels, exactly as they are), or nothing.
std::optional<QPoint> FindPicture(const QImage& shot, const QImage& picture) {
    const QImage screen = shot.convertToFormat(QImage::Format_RGB32);
    const QImage face = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::pair<QPoint, QRgb>> opaque;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(face.pixel(x, y)) == 255) opaque.push_back({{x, y}, face.pixel(x, y) | 0xff000000u});
    if (opaque.empty()) return std::nullopt;
    for (int y = 0; y + face.height() <= screen.height(); ++y)
        for (int x = 0; x + face.width() <= screen.width(); ++x) {
            bool all = true;
            for (const auto& [at, colour] : opaque)
                if ((screen.pixel(x + at.x(), y + at.y()) | 0xff000000u) != colour) {
                    all = false;
                    break;
                }
            if (all) return QPoint(x, y);
        }
    return std::nullopt;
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
        m_zq = BuiltProgram("frontends/qt/zq");
        m_hallBinary = BuiltProgram("tools/hall/zq-hall");
        m_textBinary = BuiltProgram("frontends/text/zq-text");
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
    void StartGui(GuiPlayer& p, const GuiPlayer* online, bool withTray = true) {
        ASSERT_TRUE(p.xvfb.Start()) << p.xvfb.Error();
        if (withTray) {
            p.tray = std::make_unique<CTrayOwner>();
            ASSERT_TRUE(p.tray->Start(p.xvfb.Name()));
        }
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
    EXPECT_EQ(main->className, "zq");  // the desktop entry's StartupWMClass
    EXPECT_TRUE(WaitPainted(alice, main->rect));
    Shot(alice, "buddy-list.png", main->rect);
    Shot(alice, "buddy-list-screen.png");
}

// The tray menu: a right click on the tray icon opens it, and its "打开蓝鸽" (two rows up from the bottom,
// reached with the keyboard) shows the window that started hidden.
TEST_F(ZqGuiEndToEnd, TheTrayMenuOpensTheWindowThatStartedHidden) {
    GuiPlayer alice{"alice", "爱丽丝"};
    ASSERT_NO_FATAL_FAILURE(AddUsers({&alice}));
    ASSERT_NO_FATAL_FAILURE(StartGui(alice, nullptr));
    ASSERT_TRUE(alice.TraceStarting("caption " + alice.nickname + "（在线）")) << alice.hall->Output();
    const auto icon = alice.tray->WaitIcon(Clock::now() + kWait);
    ASSERT_TRUE(icon) << alice.hall->Output();
    const QRect iconRect = alice.tray->IconRect(0);
    ASSERT_TRUE(alice.x->Click(iconRect.center().x(), iconRect.center().y(), 3));
    const auto menu = alice.x->WaitWindow([](const XWindowInfo& w) {
        return w.viewable && w.overrideRedirect && w.className == "zq" && w.rect.height() > 60;
    });
    ASSERT_TRUE(menu) << alice.hall->Output();
    ASSERT_TRUE(WaitPainted(alice, menu->rect));
    Shot(alice, "tray-menu.png");
    EXPECT_FALSE(alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle), std::chrono::milliseconds(0)));
    const size_t before = alice.hall->LineCount();
    ASSERT_TRUE(alice.x->PressKeys({"Up"}) && alice.x->PressKeys({"Up"}) && alice.x->PressKeys({"Return"}));
    ASSERT_TRUE(alice.TraceStarting("window shown", before)) << alice.hall->Output();
    const auto main = alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle));
    ASSERT_TRUE(main && WaitPainted(alice, main->rect));
}

// A desktop without a notification area: the tray stays disabled, and the hall's show still brings the
// signed-in buddy list up.
TEST_F(ZqGuiEndToEnd, WithoutATrayTheHallStillShowsTheWindow) {
    GuiPlayer alice{"alice", "爱丽丝"};
    ASSERT_NO_FATAL_FAILURE(AddUsers({&alice}));
    ASSERT_NO_FATAL_FAILURE(StartGui(alice, nullptr, false));
    ASSERT_TRUE(alice.Trace([](const std::string& l) { return l == "tray unavailable"; })) << alice.hall->Output();
    ASSERT_TRUE(alice.TraceStarting("caption " + alice.nickname + "（在线）")) << alice.hall->Output();
    ASSERT_TRUE(alice.hall->Write("show"));
    const auto main = alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle));
    ASSERT_TRUE(main && WaitPainted(alice, main->rect)) << alice.hall->Output();
    Shot(alice, "buddy-list-without-tray.png", main->rect);
}

// Messaging: alice double-clicks bob in her tree, types a line with two emoticon codes and sends it with
// Alt+S; bob's client queues it, his hot key opens it, and both chat displays and bob's history viewer show
// the pictures in place of the codes.
TEST_F(ZqGuiEndToEnd, ALineWithEmoticonsTypedInOneChatWindowAppearsWithPicturesInTheOther) {
    CFacePictures faces;
    ASSERT_TRUE(faces.Load(QString::fromStdString(ResourceRoot() + "/face.gif")));
    const QImage smile = faces.Picture(0), cool = faces.Picture(7);  // "/smile" and "/cool" in face.xml
    ASSERT_FALSE(smile.isNull() || cool.isNull());

    GuiPlayer alice{"alice", "爱丽丝"}, bob{"bob", "小波"};
    ASSERT_NO_FATAL_FAILURE(AddUsers({&alice, &bob}));
    ASSERT_TRUE(m_server.Befriend(alice.id, bob.id));
    ASSERT_NO_FATAL_FAILURE(StartGui(bob, nullptr));
    ASSERT_NO_FATAL_FAILURE(StartGui(alice, &bob));
    ASSERT_TRUE(bob.TraceStarting("tree friend " + alice.Id() + " online")) << bob.hall->Output();

    ASSERT_TRUE(alice.hall->Write("show"));
    const auto main = alice.x->WaitWindow(CXClient::ViewableTitled(kMainTitle));
    ASSERT_TRUE(main && WaitPainted(alice, main->rect)) << alice.hall->Output();
    // The tree sits at (8, 90) in 18-pixel rows: the friend group's header, then bob.
    const size_t beforeOpen = alice.hall->LineCount();
    ASSERT_TRUE(alice.x->Click(main->rect.x() + 60, main->rect.y() + 90 + 18 + 9, 1, 2));
    ASSERT_TRUE(alice.TraceStarting("chat window " + bob.Id() + " shown", beforeOpen)) << alice.hall->Output();
    const auto aliceChat = alice.x->WaitWindow(CXClient::ViewableTitled(alice.ChatTitle(bob)));
    ASSERT_TRUE(aliceChat && WaitPainted(alice, aliceChat->rect));

    // The input lies 152 pixels above the bottom, 112 high; a click there gives it the keyboard.
    const QRect chatRect = aliceChat->rect;
    ASSERT_TRUE(alice.x->Click(chatRect.x() + chatRect.width() / 2, chatRect.bottom() - 152 + 56));
    const auto chatTemplate = FindDialogTemplate(136);
    ASSERT_TRUE(chatTemplate && chatTemplate->Control(1006) && chatTemplate->Control(1012));
    // The send button's right and bottom edges sit 6 pixels inside the window's.
    const DialogControl& sendButton = *chatTemplate->Control(1006);
    const QPoint send(chatRect.x() + chatRect.width() - 6 - sendButton.width / 2,
                      chatRect.y() + chatRect.height() - 6 - sendButton.height / 2);
    const std::string text = "hi /smile and /cool";
    const size_t beforeSend = alice.hall->LineCount();
    const size_t bobBefore = bob.hall->LineCount();
    ASSERT_TRUE(alice.x->TypeText(text));
    ASSERT_TRUE(alice.x->Click(send.x(), send.y()));
    auto isLine = [&](const GuiPlayer& from) {
        return [&, prefix = "chat line " + from.Id() + " "](const std::string& l) {
            return StartsWith(l, prefix) && Contains(l, "hi ") && Contains(l, " and ");
        };
    };
    ASSERT_TRUE(alice.Trace(isLine(bob), beforeSend)) << alice.hall->Output();

    // Bob's client keeps the line for him until his hot key opens it.
    ASSERT_TRUE(bob.TraceStarting("tray animation", bobBefore)) << bob.hall->Output();
    ASSERT_TRUE(bob.x->PressKeys({"Control_L", "Alt_L", "x"}));
    ASSERT_TRUE(bob.Trace(isLine(alice), bobBefore)) << bob.hall->Output();
    const auto bobChat = bob.x->WaitWindow(CXClient::ViewableTitled(bob.ChatTitle(alice)));
    ASSERT_TRUE(bobChat && WaitPainted(bob, bobChat->rect)) << bob.hall->Output();

    // The pictures are drawn in place of the codes, on both sides (the display may still be laying out).
    auto waitPictures = [&](GuiPlayer& p, const QRect& area) {
        const auto deadline = Clock::now() + kWait;
        for (;;) {
            const QImage shot = p.x->Grab(area);
            if (FindPicture(shot, smile) && FindPicture(shot, cool)) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    // The display lies at (6, 30), W - 31 wide and H - 210 high (the emoticon button below it shows a face too).
    auto display = [](const QRect& w) { return QRect(w.x() + 6, w.y() + 30, w.width() - 31, w.height() - 210); };
    EXPECT_TRUE(waitPictures(bob, display(bobChat->rect))) << "no emoticon pictures in bob's chat display";
    EXPECT_TRUE(waitPictures(alice, display(chatRect))) << "no emoticon pictures in alice's chat display";
    Shot(alice, "chat-sent.png", chatRect);
    Shot(bob, "chat-received.png", bobChat->rect);

    // The history viewer (button 1012, its bottom 6 pixels above the window's) opens under the window with
    // the stored line on its page.
    const DialogControl& historyButton = *chatTemplate->Control(1012);
    const QRect b = bobChat->rect;
    ASSERT_TRUE(bob.x->Click(b.x() + historyButton.x + historyButton.width / 2,
                             b.y() + b.height() - 6 - historyButton.height / 2));
    const auto viewer = bob.x->WaitWindow([&](const XWindowInfo& w) {
        return w.viewable && w.id != bobChat->id && w.rect.width() == b.width() && std::abs(w.rect.top() - (b.bottom() + 1)) <= 2;
    });
    ASSERT_TRUE(viewer) << "no history viewer under the chat window";
    EXPECT_TRUE(waitPictures(bob, viewer->rect)) << "no emoticon pictures on the history page";
    Shot(bob, "history-viewer.png", b.united(viewer->rect));

    // The default send key: Alt+S in the input sends as the button does.
    const size_t beforeKey = alice.hall->LineCount();
    ASSERT_TRUE(alice.x->Click(chatRect.x() + chatRect.width() / 2, chatRect.bottom() - 152 + 56));
    ASSERT_TRUE(alice.x->TypeText("sent with the key"));
    ASSERT_TRUE(alice.x->PressKeys({"Alt_L", "s"}));
    EXPECT_TRUE(alice.Trace([&](const std::string& l) { return l == "chat line " + bob.Id() + " sent with the key"; },
                            beforeKey))
        << alice.hall->Output();
}

}  // namespace
}  // namespace zq::gui
