/*
 * Exercises the tray icon through a recording port and a manually advanced event loop, so icon
 * changes, timer ticks and menu requests can be checked without a real shell. Once Create is
 * accepted, the tray keeps a default icon and, apart from it, an icon list that Animate walks
 * through on a timer; stopping shows the default again. Mouse notifications run the other way,
 * through OnTrayNotification to the target. Create has to come first and succeed, otherwise the
 * later calls return false and reach neither port nor target.
 */
#include "ui/shell/system_tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/window_messages.h"
#include "platform/gbk_text.h"
#include "support/manual_event_loop.h"
#include "support/recording_shell_ports.h"

namespace zq {
namespace {

using test::CManualEventLoop;
using test::CRecordingTray;

constexpr int kTrayId = 136;
const TrayIcon kA = TrayIcon::Resource(11), kB = TrayIcon::Resource(12), kC = TrayIcon::Resource(13);

// Logs its calls in one list so that their order can be compared, and keeps the message id and the
// menus for closer checks.
class RecordingTarget : public ITrayTarget {
public:
    std::vector<std::string> calls;
    std::vector<TrayMenu> menus;
    uint32_t message = 0;

    void ShowRestored() override { calls.push_back("show"); }
    void BringToFront() override { calls.push_back("front"); }
    void OnTrayMessage(uint32_t m) override {
        calls.push_back("message");
        message = m;
    }
    void ShowTrayMenu(const TrayMenu& menu) override {
        calls.push_back("menu");
        menus.push_back(menu);
    }
};

class SystemTray : public ::testing::Test {
protected:
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which would then go on
    // with a tray that was not created.
    void CreateTray() {
        ASSERT_TRUE(
            tray.Create(target, WM_TRAY_NOTIFY, Utf8ToGbk("蓝鸽"), TrayIcon::Resource(TrayStates::kOnline), kTrayId));
    }
    // The tray is declared last and so destroyed first, while the loop and the port still exist.
    // Its destructor needs both to remove the icon and kill the timer.
    CManualEventLoop loop;
    CRecordingTray port;
    RecordingTarget target;
    CSystemTray tray{loop, port};
};

TEST_F(SystemTray, CreateAddsTheIconWhichBecomesTheDefault) {
    CreateTray();
    ASSERT_EQ(port.adds.size(), 1u);
    EXPECT_EQ(port.adds[0].id, kTrayId);
    EXPECT_EQ(port.adds[0].gbkTip, Utf8ToGbk("蓝鸽"));
    EXPECT_EQ(port.adds[0].icon, TrayIcon::Resource(248));
    EXPECT_TRUE(tray.Enabled());
    EXPECT_EQ(tray.DefaultIcon(), TrayIcon::Resource(248));
    EXPECT_FALSE(tray.Animating());
}

// The suite has its own name because googletest does not let TEST and TEST_F share one. The limit
// counts bytes, so a plain cut at 63 could keep only the first half of a GBK pair; CutTip then
// drops that half too. After 62 letters the pair occupies bytes 63 and 64, so 62 bytes remain.
TEST(SystemTrayTip, CutToSixtyThreeBytesNeverInsideADoubleByteCharacter) {
    const std::string han = Utf8ToGbk("鸽");  // two bytes in GBK
    struct Case {
        std::string tip;
        size_t expected;
    };
    const Case cases[] = {
        {std::string(63, 'a'), 63},
        {std::string(80, 'a'), 63},
        {std::string(62, 'a') + han, 62},        // the character would end at byte 64
        {std::string(61, 'a') + han + "b", 63},  // it ends at byte 63 exactly
        {han + std::string(70, 'a'), 63},
        {std::string(62, 'a') + "\x81", 63},  // a lone lead byte at the end is one byte
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip.size());
        const std::string cut = CSystemTray::CutTip(c.tip);
        EXPECT_EQ(cut, c.tip.substr(0, c.expected));
    }
}

TEST_F(SystemTray, RefusedIconDisablesEveryOperation) {
    port.acceptAdd = false;
    EXPECT_FALSE(tray.Create(target, WM_TRAY_NOTIFY, "tip", kA, kTrayId));
    EXPECT_FALSE(tray.Enabled());
    // Create itself may call the port. From here on the count must stand still, even for Remove,
    // because there is no icon to take away.
    const int afterCreate = port.CallCount();

    EXPECT_FALSE(tray.SetIcon(kB));
    EXPECT_FALSE(tray.SetIconList({kA, kB}));
    EXPECT_FALSE(tray.Animate(100, -1));
    EXPECT_FALSE(loop.HasTimer(&tray, CSystemTray::kAnimationTimer));
    EXPECT_FALSE(tray.StepAnimation());
    EXPECT_FALSE(tray.StopAnimation());
    EXPECT_FALSE(tray.ShowConnecting());
    EXPECT_FALSE(tray.ShowLost());
    EXPECT_FALSE(tray.SetMenuDefaultItem(1, true));
    tray.OnTrayNotification(kTrayId, TrayMouse::kLeftButtonDown);
    tray.OnTrayNotification(kTrayId, TrayMouse::kRightButtonUp);
    EXPECT_FALSE(tray.Remove());

    EXPECT_EQ(port.CallCount(), afterCreate);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_FALSE(tray.Animating());
}

TEST_F(SystemTray, AnimationStepsOnEveryTickAndWraps) {
    CreateTray();
    tray.SetIconList({kA, kB, kC});
    ASSERT_TRUE(tray.Animate(250, -1));
    EXPECT_TRUE(tray.Animating());
    EXPECT_EQ(tray.CurrentFrame(), 0);
    EXPECT_TRUE(port.shown.empty());  // the first frame change comes with the first tick

    loop.Advance(249);
    EXPECT_TRUE(port.shown.empty());
    loop.Advance(1);
    loop.Advance(250);
    loop.Advance(250);
    loop.Advance(250);
    // Each tick advances the index before showing the icon: 1, 2, 0, 1. The first list entry
    // therefore appears only on the third tick.
    EXPECT_EQ(port.shown, (std::vector<TrayIcon>{kB, kC, kA, kB}));
    EXPECT_EQ(tray.CurrentFrame(), 1);
    EXPECT_EQ(tray.DefaultIcon(), TrayIcon::Resource(248));  // frames never become the default
}

TEST_F(SystemTray, AnimateAgainRestartsFromFrameZeroWithTheNewList) {
    CreateTray();
    tray.SetIconList({kA, kB, kC});
    tray.Animate(250, -1);
    loop.Advance(500);
    // Index 2 would be out of range in the two-entry list set next, so Animate has to reset it
    // before another tick comes.
    ASSERT_EQ(tray.CurrentFrame(), 2);
    port.shown.clear();

    const TrayIcon d = TrayIcon::Resource(21), e = TrayIcon::Face(7);
    tray.SetIconList({d, e});
    tray.Animate(100, -1);
    EXPECT_EQ(tray.CurrentFrame(), 0);
    EXPECT_EQ(port.shown, (std::vector<TrayIcon>{tray.DefaultIcon()}));  // the running one stopped first

    loop.Advance(100);  // the new period, not what was left of the old one
    loop.Advance(100);
    EXPECT_EQ(port.shown, (std::vector<TrayIcon>{tray.DefaultIcon(), e, d}));
}

TEST_F(SystemTray, StopShowsTheDefaultOnceAndOnlyWhenRunning) {
    CreateTray();
    // The result tells whether an animation was running; if none was, the port is left alone.
    EXPECT_FALSE(tray.StopAnimation());
    EXPECT_TRUE(port.shown.empty());

    tray.SetIconList({kA, kB});
    tray.Animate(250, -1);
    loop.Advance(250);
    EXPECT_TRUE(tray.StopAnimation());
    EXPECT_FALSE(tray.Animating());
    EXPECT_FALSE(loop.HasTimer(&tray, CSystemTray::kAnimationTimer));
    EXPECT_EQ(port.Current(), TrayIcon::Resource(248));

    const size_t shownBefore = port.shown.size();
    EXPECT_FALSE(tray.StopAnimation());
    loop.Advance(1000);
    EXPECT_EQ(port.shown.size(), shownBefore);
    EXPECT_EQ(tray.CurrentFrame(), 1);  // stopping keeps the frame; only Animate resets it
}

// Elapsed time is compared in rounded whole seconds, so an animation can end before its nominal
// duration: 2 s at 500 ms per tick ends at 1500 ms. The tick that ends it shows the default
// instead of a frame, which leaves two frames from three ticks.
TEST_F(SystemTray, DurationEndsTheAnimationOnTheTickThatReachesIt) {
    struct Case {
        uint32_t periodMs;
        int durationSeconds;
        uint32_t stopsAtMs;  // 0: still running after 10 s
        int steps;           // frames shown before it stopped (or within 10 s)
    };
    const Case cases[] = {
        {500, 2, 1500, 2},                                      // 1.5 s rounds to 2: the third tick stops it
        {400, 1, 800, 1},                                       // 0.4 s rounds to 0, 0.8 s to 1
        {1000, 3, 3000, 2}, {500, -1, 0, 20}, {500, 0, 0, 20},  // only a positive duration ends it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.periodMs << " ms, " << c.durationSeconds << " s");
        // These locals hide the fixture's members of the same names, so each case starts with a
        // new tray, a fresh loop and an empty log.
        CManualEventLoop loop;
        CRecordingTray port;
        RecordingTarget target;
        CSystemTray tray(loop, port);
        tray.Create(target, WM_TRAY_NOTIFY, "tip", kA, kTrayId);
        tray.SetIconList({kB, kC});
        tray.Animate(c.periodMs, c.durationSeconds);
        if (c.stopsAtMs) {
            loop.Advance(c.stopsAtMs - 1);
            EXPECT_TRUE(tray.Animating());
            loop.Advance(1);
            EXPECT_FALSE(tray.Animating());
            // The extra entry is the default icon shown by the stop itself.
            ASSERT_EQ(port.shown.size(), size_t(c.steps) + 1);
            EXPECT_EQ(port.shown.back(), kA);  // back to the default
        } else {
            loop.Advance(10000);
            EXPECT_TRUE(tray.Animating());
            EXPECT_EQ(port.shown.size(), size_t(c.steps));
        }
    }
}

TEST_F(SystemTray, SetIconReplacesTheDefaultUnlessTheIconCannotBeLoaded) {
    CreateTray();
    EXPECT_TRUE(tray.SetIcon(224));
    EXPECT_EQ(tray.DefaultIcon(), TrayIcon::Resource(224));
    EXPECT_EQ(port.Current(), TrayIcon::Resource(224));

    // A failed load must leave both the default and the displayed icon as they were; otherwise a
    // later stop would return to an icon that cannot be shown.
    port.unloadable = {TrayIcon::Resource(999)};
    EXPECT_FALSE(tray.SetIcon(999));
    EXPECT_EQ(tray.DefaultIcon(), TrayIcon::Resource(224));
    EXPECT_EQ(port.Current(), TrayIcon::Resource(224));

    // Set during an animation, the new default is what stopping returns to.
    tray.SetIconList({kA, kB});
    tray.Animate(250, -1);
    tray.SetIcon(242);
    // The tick still brings up kB, the second list entry, so SetIcon has not ended the animation.
    loop.Advance(250);
    EXPECT_EQ(port.Current(), kB);
    tray.StopAnimation();
    EXPECT_EQ(port.Current(), TrayIcon::Resource(242));
}

TEST_F(SystemTray, StepWithAnEmptyListShowsNothing) {
    CreateTray();
    // No list has been set, and five periods pass without a change of icon or index. Wrapping an
    // index by the size of an empty list would divide by zero.
    tray.Animate(100, -1);
    loop.Advance(500);
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(tray.CurrentFrame(), 0);
}

TEST_F(SystemTray, LeftButtonDownBringsTheTargetForwardThenSendsTheCallbackMessage) {
    CreateTray();
    tray.OnTrayNotification(kTrayId, TrayMouse::kLeftButtonDown);
    // The window is restored and raised before the message arrives, and that message is the one
    // given to Create.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"show", "front", "message"}));
    EXPECT_EQ(target.message, 0x464u);
}

TEST_F(SystemTray, RightButtonUpAsksForTheTrayPopup) {
    CreateTray();
    tray.SetMenuDefaultItem(1, true);
    tray.OnTrayNotification(kTrayId, TrayMouse::kRightButtonUp);
    // On Windows a tray popup closes on an outside click only if its owner is the foreground
    // window, so "front" has to precede "menu". Unlike a left click, this does not restore the
    // window.
    ASSERT_EQ(target.calls, (std::vector<std::string>{"front", "menu"}));
    const TrayMenu& menu = target.menus[0];
    EXPECT_EQ(menu.m_popup.text, "TRAY_POPUP");
    EXPECT_EQ(menu.m_defaultItem, 1);
    EXPECT_TRUE(menu.m_defaultByPosition);

    struct Row {
        int id;
        const char* text;
        bool separator;
    };
    // An id of 0 marks the entries that are not commands: the separator and the submenu. The texts
    // are compared as UTF-8, whereas the tip is handed over in GBK.
    const Row rows[] = {
        {32778, "Marlo游戏", false}, {32779, "我的收件箱", false}, {32790, "设置", false}, {0, "", true},
        {0, "我的状态", false},      {32782, "打开蓝鸽", false},   {32783, "退出", false}};
    const auto& items = menu.m_popup.children;
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, rows[i].id);
        EXPECT_EQ(items[i].separator, rows[i].separator);
        if (!rows[i].separator) {
            EXPECT_EQ(items[i].text, rows[i].text);
        }
    }
    // The submenu at index 4 holds the ids 32780 and 32781, which the top level leaves out between
    // 32779 and 32782.
    const auto& status = items[4].children;
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].id, 32780);
    EXPECT_EQ(status[0].text, "上线");
    EXPECT_EQ(status[1].id, 32781);
    EXPECT_EQ(status[1].text, "离线");
}

TEST_F(SystemTray, OtherNotificationsAndOtherIdsAreIgnored) {
    CreateTray();
    for (TrayMouse event :
         {TrayMouse::kLeftButtonUp, TrayMouse::kRightButtonDown, TrayMouse::kDoubleClick, TrayMouse::kMove})
        tray.OnTrayNotification(kTrayId, event);
    // These two events do act for kTrayId, so only the check of the id can reject them here.
    tray.OnTrayNotification(kTrayId + 1, TrayMouse::kLeftButtonDown);
    tray.OnTrayNotification(kTrayId + 1, TrayMouse::kRightButtonUp);
    EXPECT_TRUE(target.calls.empty());
}

// Applies each state on top of a running animation with unrelated icons, to show what it replaces
// and what it leaves. The still states change the default; the animated ones make online the
// default, install two frames and start an endless animation with their own period.
TEST_F(SystemTray, StatesOfTheMainWindow) {
    const TrayIcon online = TrayIcon::Resource(248);
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so one table can hold
        // both the states that take an argument and those that do not.
        bool (*show)(CSystemTray&);
        std::vector<TrayIcon> frames;  // empty: a still icon
        uint32_t periodMs;
        TrayIcon still;  // the default afterwards
    };
    const Case cases[] = {
        {"online", [](CSystemTray& t) { return t.ShowOnline(); }, {}, 0, online},
        {"offline", [](CSystemTray& t) { return t.ShowOfflineByChoice(); }, {}, 0, TrayIcon::Resource(224)},
        {"lost", [](CSystemTray& t) { return t.ShowLost(); }, {}, 0, TrayIcon::Resource(242)},
        {"connecting",
         [](CSystemTray& t) { return t.ShowConnecting(); },
         {online, TrayIcon::Resource(137)},
         500,
         online},
        {"friend",
         [](CSystemTray& t) { return t.ShowUnreadFromFriend(17); },
         {TrayIcon::Face(17), TrayIcon::Resource(195)},
         250,
         online},
        {"stranger",
         [](CSystemTray& t) { return t.ShowUnreadFromStranger(); },
         {online, TrayIcon::Resource(195)},
         250,
         online},
        {"notice",
         [](CSystemTray& t) { return t.ShowUnreadSystemNotice(); },
         {TrayIcon::Resource(243), TrayIcon::Resource(195)},
         250,
         online},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CManualEventLoop loop;
        CRecordingTray port;
        RecordingTarget target;
        CSystemTray tray(loop, port);
        tray.Create(target, WM_TRAY_NOTIFY, "tip", TrayIcon::Resource(224), kTrayId);
        // Something else runs before each state, and the default is not the online icon.
        tray.SetIcon(kC);
        tray.SetIconList({kA, kB});
        tray.Animate(100, -1);

        EXPECT_TRUE(c.show(tray));
        // The default was kC just before, so finding online here proves that the animated states
        // set it as well.
        EXPECT_EQ(tray.DefaultIcon(), c.still);
        if (c.frames.empty()) {
            EXPECT_EQ(port.Current(), c.still);
            // Only the lost state stops what runs; online and offline change what stopping returns to.
            EXPECT_EQ(tray.Animating(), std::string(c.name) != "lost");
            continue;
        }
        EXPECT_TRUE(tray.Animating());
        EXPECT_EQ(tray.IconList(), c.frames);
        EXPECT_EQ(tray.DurationSeconds(), -1);
        // The switch may already have shown icons; emptying the log leaves only what the new
        // animation's ticks add.
        port.shown.clear();
        // Silence until one millisecond before the period ends also shows that the earlier 100 ms
        // timer is gone.
        loop.Advance(c.periodMs - 1);
        EXPECT_TRUE(port.shown.empty());
        loop.Advance(1);
        loop.Advance(c.periodMs);
        EXPECT_EQ(port.shown, (std::vector<TrayIcon>{c.frames[1], c.frames[0]}));
        tray.StopAnimation();
        EXPECT_EQ(port.Current(), online);
    }
}

TEST_F(SystemTray, RemoveTakesTheIconAwayOnceAndStopsTheTimer) {
    CreateTray();
    tray.SetIconList({kA, kB});
    tray.Animate(250, -1);
    EXPECT_TRUE(tray.Remove());
    EXPECT_EQ(port.removes, 1);
    EXPECT_FALSE(loop.HasTimer(&tray, CSystemTray::kAnimationTimer));
    const size_t shown = port.shown.size();
    loop.Advance(1000);
    EXPECT_EQ(port.shown.size(), shown);
    // The icon is already gone, so the second call reports false and must not reach the port
    // again.
    EXPECT_FALSE(tray.Remove());
    EXPECT_EQ(port.removes, 1);
}

TEST(SystemTrayLifetime, DestructionRemovesTheIconAndKillsTheTimer) {
    CManualEventLoop loop;
    CRecordingTray port;
    RecordingTarget target;
    // Holds the tray's address beyond its lifetime, because timers are looked up by owner and id;
    // here it serves only as a key.
    const void* owner = nullptr;
    {
        CSystemTray tray(loop, port);
        owner = &tray;
        tray.Create(target, WM_TRAY_NOTIFY, "tip", kA, kTrayId);
        tray.SetIconList({kA, kB});
        tray.Animate(250, -1);
    }
    EXPECT_EQ(port.removes, 1);
    EXPECT_FALSE(loop.HasTimer(owner, CSystemTray::kAnimationTimer));
    loop.Advance(1000);  // would call into the destroyed tray
}

}  // namespace
}  // namespace zq
