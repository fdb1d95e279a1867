// The main window's settings windows: the kept modeless one of command 32790 and the face click, and the
// modal one that a profile answer for the user himself opens. Both work on the main window's own values.
#include <gtest/gtest.h>

#include "config/user_paths.h"
#include "platform/gbk_text.h"
#include "platform/ini_file.h"
#include "protocol/messages.h"
#include "support/logged_in_client.h"
#include "ui/shell/settings_dlg.h"
#include "ui/shell/shell_texts.h"

namespace zq {
namespace {

using test::CLoggedInClient;
using test::CRecordingHotKeys;
using test::CRecordingSettingsViews;

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        LoginReply reply;
        reply.m_account = "xiaobai";
        reply.m_nickname = Utf8ToGbk("小白");
        reply.m_faceIndex = 7;
        client.Login(reply);
    }

    CMainDlg& Dlg() { return client.Dlg(); }
    std::vector<CRecordingSettingsViews*>& Made() { return client.Ports().shellViews.settingsViews; }
    int Stored(const char* key) { return GetProfileInt(SettingPath(CLoggedInClient::kUser), kSettingSection, key, -1); }

    CLoggedInClient client;
};

// Either way in, one window: made once, then only shown again, on the current values each time.
TEST_F(SettingsWindow, CommandAndFaceClickShareOneKeptWindow) {
    EXPECT_EQ(Dlg().SettingsWindow(), nullptr);
    Dlg().OnCommand(kCmdSettings);
    ASSERT_EQ(Made().size(), 1u);
    CRecordingSettingsViews& views = *Made()[0];
    CSettingsDlg* window = Dlg().SettingsWindow();
    ASSERT_EQ(window, views.dlg);
    EXPECT_EQ(views.dialog.shows, 1);
    EXPECT_EQ(views.dialog.text, ShellTexts::SettingsTitle());
    EXPECT_EQ(views.info.texts[CInfoPage::kAccountEditId], "xiaobai");
    EXPECT_EQ(window->InfoPage().Card().m_face, 7);

    // A cancelled edit does not survive into the next showing.
    const int exitMode = Dlg().GetSettings().m_exitMode;
    views.other.controls.m_exitMode = exitMode == 1 ? 0 : 1;
    window->OnCommand(CSettingsDlg::kCancelId);
    EXPECT_EQ(views.dialog.closes, std::vector<int>{CSettingsDlg::kCancelId});

    Dlg().OnFaceClick();
    Dlg().OnCommand(kCmdSettings);
    EXPECT_EQ(Made().size(), 1u);
    EXPECT_EQ(Dlg().SettingsWindow(), window);
    EXPECT_EQ(views.dialog.shows, 3);
    EXPECT_EQ(views.other.controls.m_exitMode, exitMode == 10 ? 2 : exitMode);
    EXPECT_EQ(Dlg().GetSettings().m_exitMode, exitMode);

    // While it is open, either way in only brings it forward: the user's edit stays.
    views.sound.controls = {true, "typed.wav"};
    Dlg().OnFaceClick();
    Dlg().OnCommand(kCmdSettings);
    EXPECT_EQ(views.dialog.shows, 5);
    EXPECT_EQ(views.sound.controls, (SoundPageControls{true, "typed.wav"}));
}

// Apply: the main window keeps the values, the user's setting.ini has them, the hot key is registered
// again with the new key, and the notice says so. The window stays open.
TEST_F(SettingsWindow, ApplySavesTheUsersFileAndRegistersTheNewHotKey) {
    Dlg().OnCommand(kCmdSettings);
    CRecordingSettingsViews& views = *Made()[0];
    views.sound.controls = {true, "ding.wav"};
    views.hotKey.controls = {1, 1, {0x42, 2}};  // Enter sends; Ctrl+B shows the next message
    views.other.controls.m_exitMode = 1;
    CRecordingHotKeys& hotKeys = client.Ports().hotKeys;
    hotKeys.registrations.clear();

    Dlg().SettingsWindow()->OnCommand(CSettingsDlg::kApplyId);

    const Settings& s = Dlg().GetSettings();
    EXPECT_EQ(s.m_playSound, 1);
    EXPECT_EQ(s.m_soundFile, "ding.wav");
    EXPECT_EQ(s.m_exitMode, 1);
    struct Key {
        const char* key;
        int value;
    };
    for (const Key& k : {Key{"playsound", 1}, Key{"HotKeyShowMsg", 1}, Key{"HotKeySend", 1},
                         Key{"HotKeyShowMsgvirtualcode", 0x42}, Key{"HotKeyShowMsgmodifier", 2}, Key{"ExitMode", 1}}) {
        SCOPED_TRACE(k.key);
        EXPECT_EQ(Stored(k.key), k.value);
    }
    EXPECT_EQ(GetProfileString(SettingPath(CLoggedInClient::kUser), kSettingSection, "soundfile", ""), "ding.wav");

    const uint16_t id = Dlg().HotKeyId();
    EXPECT_EQ(hotKeys.registrations, (std::vector<CRecordingHotKeys::Registration>{{id, kHotKeyModControl, 0x62},
                                                                                   {id, kHotKeyModControl, 0x42}}));
    EXPECT_EQ(client.Ports().notices.notices.back(), ShellTexts::SettingsApplied());
    EXPECT_TRUE(views.dialog.closes.empty());
}

// The answer to a request for the own profile: a second dialog, modal, with the reply's gender, figure and
// membership and the login's account; its OK stores into the main window's values. The kept window is
// not involved.
TEST_F(SettingsWindow, OwnProfileAnswerRunsAModalDialogOnTheMainWindowsValues) {
    client.Ports().shellViews.whileSettingsModal = [](CSettingsDlg& d) {
        dynamic_cast<test::CFakeOtherPageView&>(d.OtherPage().View()).controls.m_exitMode =
            2;  // the login's default is 0
        d.OnCommand(CSettingsDlg::kOkId);
    };
    ProfileReply self{0, CLoggedInClient::kUser, 1, "xiaobai", Utf8ToGbk("小白"), 0, 3, 9, 2, 1900000000};
    client.ServerSends(*self.Encode());

    const auto& modals = client.Ports().shellViews.settingsModals;
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0].account, "xiaobai");
    EXPECT_EQ(modals[0].card.m_gender, 1);
    EXPECT_EQ(modals[0].card.m_figure, 3);
    EXPECT_EQ(modals[0].member, 2);
    EXPECT_EQ(modals[0].memberExpiry, 1900000000);
    ASSERT_EQ(Made().size(), 1u);
    EXPECT_EQ(Made()[0], nullptr);  // ended with its run
    EXPECT_EQ(Dlg().SettingsWindow(), nullptr);
    EXPECT_EQ(Dlg().GetSettings().m_exitMode, 2);
    EXPECT_EQ(Stored("ExitMode"), 2);
    EXPECT_TRUE(client.Ports().shellViews.profiles.empty());
}

TEST_F(SettingsWindow, TheAboutBoxRunsModally) {
    Dlg().OnAbout();
    EXPECT_EQ(client.Ports().shellViews.aboutRuns, 1);
}

}  // namespace
}  // namespace zq
