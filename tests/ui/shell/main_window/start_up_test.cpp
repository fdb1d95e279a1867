/*
 * Drives a start-up whose configuration download fails and lets a quit arrive while the failure
 * notice is still shown. The notice box calls back into the dialog, the window's destroy hook
 * calls OnDestroy, and OnInitDialog must then return false without going on to its later steps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>

#include "client/main_dlg.h"
#include "config/texts.h"
#include "support/main_dlg_ports.h"
#include "support/refusing_port.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

// A notice box during which the user's quit request (SIGTERM in zq) arrives.
class CQuitDuringNotice : public test::CRecordingNotices {
public:
    std::function<void()> whileShown;
    void ShowNotice(const std::string& gbkText) override {
        CRecordingNotices::ShowNotice(gbkText);
        if (whileShown) whileShown();
    }
};

TEST(MainStartUp, AQuitInsideTheStartUpNoticeEndsTheStartUp) {
    test::CTempFolder folder;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", folder.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", folder.Path()};
    // The address points at a port that refuses connections, so the download fails at once and the
    // notice appears.
    folder.Write("ZQ.ini", "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(test::RefusingPort()) + "/x\n");

    test::CMainDlgPorts ports;
    CQuitDuringNotice notices;
    CMainDlg dlg{CMainDlg::Ports{ports.loop, notices, ports.window, ports.streams, ports.datagrams, ports.dialogs,
                                 ports.shell, ports.tray, ports.hotKeys, ports.sound,
                                 {ports.treeView, ports.chatViews, ports.requestViews, ports.shellViews}}};
    // Both hooks run nested inside OnInitDialog: notice, quit, window destruction, OnDestroy, then
    // back into the start-up.
    ports.window.onDestroy = [&] { dlg.OnDestroy(); };
    notices.whileShown = [&] { dlg.OnQuitClient(); };

    std::ostringstream quiet;
    std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
    EXPECT_FALSE(dlg.OnInitDialog());
    // The old buffer must be back before quiet is destroyed, or std::cout would keep a pointer to
    // a dead buffer.
    std::cout.rdbuf(old);

    EXPECT_TRUE(dlg.Destroyed());
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0], CoreTexts::ConfigLoadFailed());
    // Nothing of the start-up after the notice: no hot key, no hall link, no timers, no placement.
    EXPECT_TRUE(ports.hotKeys.registrations.empty());
    EXPECT_FALSE(dlg.HallConnected());
    for (int id : {kTimerChannelTick, kTimerAdvertisement, kTimerAckCheck}) EXPECT_FALSE(ports.loop.HasTimer(&dlg, id));
    EXPECT_EQ(ports.window.x, -1);
}

}  // namespace
}  // namespace zq
