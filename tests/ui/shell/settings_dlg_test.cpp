/*
 * Exercises the settings dialog from the stored file to the page controls and back, without real
 * windows. Open reads the file into the shared settings, loads the pages from them and installs a
 * hook that captures the state at the moment the hot key is registered again. Tests then edit the
 * fake page views as a user would, send apply, OK or cancel, and compare the file, the settings in
 * memory, the notices and the recorded closes. Smaller tests cover sound paths, hot-key words, the
 * clock's zone, the exit choice and the about box.
 */
#include "ui/shell/settings_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_file.h"
#include "config/user_paths.h"
#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "recording_settings_views.h"
#include "support/recording_canvas.h"
#include "support/recording_main_window.h"
#include "support/recording_notices.h"
#include "support/recording_shell_ports.h"
#include "support/temp_folder.h"
#include "ui/shell/about_dlg.h"
#include "ui/shell/exit_choice_dlg.h"
#include "ui/shell/shell_texts.h"
#include "ui/shell/show_msg_hot_key.h"
#include "ui/shell/system_wall_clock.h"

namespace zq {
namespace {

constexpr int kUser = 4321;
const std::string kSettingFile = "4321/setting.ini";
constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC, 2023-11-15 in the clock's zone

// A program folder in /tmp with the user's setting file, and the settings dialog over recording views.
class SettingsDlgTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the dialog is constructed while the profile is
    // still empty; Open therefore hands it the filled one with SetOwnProfile.
    SettingsDlgTest() {
        own.m_userId = kUser;
        own.m_account = "player7";
        own.m_nickname = Utf8ToGbk("小明");
        own.m_face = 12;
        clock.now = kNow;
    }

    void WriteSettings(const std::string& content) {
        SettingPath(kUser);  // creates the user's folder
        folder.Write(kSettingFile, content);
    }
    // The settings as the main window holds them after reading, then the dialog opened on them.
    CSettingsDlg& Open() {
        // The file has to be read before OnInitDialog, which fills the pages from the settings
        // object and not from the file.
        ReadSettings(settings, own.m_userId);
        dlg.SetOwnProfile(own);
        // The copies are taken inside the hook, halfway through a store, so a test can tell what
        // was saved before the registration from what followed it.
        dlg.SetReRegisterHotKeyHook([this] {
            hookFile = folder.Read(kSettingFile);
            hookSettings = settings;
            RegisterShowMsgHotKey(hotKeys, settings.m_hotKeyShowMsg, settings.m_hotKeyShowMsgModifier,
                                  settings.m_hotKeyShowMsgVirtualCode);
        });
        dlg.OnInitDialog(dc);
        return dlg;
    }
    std::string File() const { return folder.Read(kSettingFile); }

    test::CTempFolder folder;
    test::CTempFolder config;
    // The variables need the paths of the folders above, so those have to be declared first.
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    Settings settings;
    OwnProfile own;
    test::CRecordingNotices notices;
    test::CRecordingShell shell;
    test::CRecordingHotKeys hotKeys;
    test::CFixedClock clock;
    test::CFakeSettingsView view;
    test::CFakeInfoPageView info;
    test::CFakeSoundPageView sound;
    test::CFakeHotKeyPageView hotKey;
    test::CFakeOtherPageView other;
    test::CRecordingCanvas dc;
    // Declared after the views, settings, profile and clock it is given. It works on these very
    // objects and not on copies: tests change settings and own afterwards, and the next Show picks
    // the new values up.
    CSettingsDlg dlg{view, {info, sound, hotKey, other}, {settings, own, notices, shell, clock}};
    std::string hookFile;
    Settings hookSettings;
};

TEST_F(SettingsDlgTest, OpensOnTheStoredValuesWithTheInformationPageShown) {
    WriteSettings(
        "[common]\nplaysound=1\nSoundFile=sounds/ding.wav\nHotKeyShowMsg=1\nHotKeySend=1\nExitMode=10\n"
        "HotKeyShowMsgmodifier=6\nHotKeyShowMsgvirtualcode=66\n");
    Open();

    EXPECT_EQ(GbkToUtf8(view.text), "蓝鸽设置");
    EXPECT_TRUE(view.minimiseStyle);
    EXPECT_TRUE(view.centred);
    EXPECT_EQ(view.textButtons, (std::vector<int>{1013, 2, 1}));
    std::vector<std::string> rows;
    for (const std::string& r : view.rows) rows.push_back(GbkToUtf8(r));
    EXPECT_EQ(rows, (std::vector<std::string>{"个人资料", "声音设置", "快捷建设置", "其它设置"}));
    EXPECT_EQ(view.itemHeight, 30);
    EXPECT_EQ(view.selectedRow, 0);
    EXPECT_EQ(view.movedControls[1028], (SkinRect{5, 56, 118, 321}));

    const SkinRect place{122, 28, 516, 322};
    EXPECT_EQ(info.place, place);
    EXPECT_EQ(sound.place, place);
    EXPECT_EQ(hotKey.place, place);
    EXPECT_EQ(other.place, place);
    EXPECT_TRUE(info.visible);
    EXPECT_FALSE(sound.visible || hotKey.visible || other.visible);

    EXPECT_EQ(info.texts[1003], "player7");
    // The count is checked first because operator[] on a missing key would insert an empty entry,
    // which the next line would then dereference.
    ASSERT_TRUE(info.edits.count(1003));
    EXPECT_TRUE(info.edits[1003]->ReadOnlyTyping());
    EXPECT_EQ(sound.controls, (SoundPageControls{true, "sounds/ding.wav"}));
    // The file holds the key in decimal, 66 being 0x42, next to the modifier flags 6; the pair
    // becomes one hot-key value.
    EXPECT_EQ(hotKey.controls, (HotKeyPageControls{1, 1, {66, 6}}));
    EXPECT_EQ(other.controls.m_exitMode, 2);  // 10, not asked yet, shows as "休闲游戏大厅关闭时提示"
}

TEST_F(SettingsDlgTest, PageSelectionShowsOnePage) {
    Open();
    // The order starts away from the page shown at opening and ends by returning to it, so each
    // step is a real change. Comparing the four flags together also catches an old page left
    // visible.
    for (int row : {2, 3, 1, 0}) {
        SCOPED_TRACE(row);
        dlg.OnPageSelected(row);
        EXPECT_EQ((std::vector<bool>{info.visible, sound.visible, hotKey.visible, other.visible}),
                  (std::vector<bool>{row == 0, row == 1, row == 2, row == 3}));
    }
}

TEST_F(SettingsDlgTest, ApplyStoresSoundThenHotKeysThenReRegistersThenExitMode) {
    Open();  // no setting file yet: every value its default
    sound.controls = {true, "ding.wav"};
    hotKey.controls = {1, 1, {0x42, 6}};
    other.controls = {1};
    dlg.OnCommand(CSettingsDlg::kApplyId);

    // When the main window is asked to register its hot key again, the hot-key page is stored and
    // saved, the exit mode not yet.
    EXPECT_EQ(hookFile,
              "[common]\nplaysound=1\nsoundfile=ding.wav\nHotKeyShowMsg=1\nHotKeySend=1\n"
              "HotKeyShowMsgvirtualcode=66\nHotKeyShowMsgmodifier=6\n");
    // The hook sees the new key in memory but still the old exit mode 0, although the page already
    // holds 1. Storing the exit mode earlier, or calling the hook later, would break this order.
    EXPECT_EQ(hookSettings.m_hotKeyShowMsgVirtualCode, 0x42);
    EXPECT_EQ(hookSettings.m_exitMode, 0);
    // The setting keeps the control's flags as they are, 6 here; they are converted just for the
    // registration.
    const int mods = HotKeyControlToModifiers(6);
    ASSERT_EQ(hotKeys.registrations.size(), 2u);
    // One apply makes two registrations with the same atom and modifiers: first 0x62, which is
    // 0x42 + 0x20, then 0x42 itself. Opening the dialog adds none, so the count is exactly 2.
    EXPECT_EQ(hotKeys.registrations[0], (test::CRecordingHotKeys::Registration{hotKeys.atomValue, mods, 0x62}));
    EXPECT_EQ(hotKeys.registrations[1], (test::CRecordingHotKeys::Registration{hotKeys.atomValue, mods, 0x42}));

    EXPECT_EQ(File(),
              "[common]\nplaysound=1\nsoundfile=ding.wav\nHotKeyShowMsg=1\nHotKeySend=1\n"
              "HotKeyShowMsgvirtualcode=66\nHotKeyShowMsgmodifier=6\nExitMode=1\n");
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(GbkToUtf8(notices.notices[0]), "更改设置已应用");
    EXPECT_TRUE(view.closes.empty());  // apply keeps the dialog open

    // What the main window keeps is what a fresh read of the file gives.
    Settings reread;
    // The reread goes into a fresh object, so a value changed in memory but not saved, or saved
    // but not kept in memory, fails for one of the two.
    ReadSettings(reread, kUser);
    for (const Settings* s : {&settings, &reread}) {
        EXPECT_EQ(s->m_playSound, 1);
        EXPECT_EQ(s->m_soundFile, "ding.wav");
        EXPECT_EQ(s->m_hotKeyShowMsg, 1);
        EXPECT_EQ(s->m_hotKeySend, 1);
        EXPECT_EQ(s->m_hotKeyShowMsgVirtualCode, 0x42);
        EXPECT_EQ(s->m_hotKeyShowMsgModifier, 6);
        EXPECT_EQ(s->m_exitMode, 1);
    }
}

TEST_F(SettingsDlgTest, OkStoresIntoTheExistingFileAndHidesWithoutANotice) {
    WriteSettings("; mine\n[common]\nSoundFile=old.wav\nFriendCheckID=17\nExitMode=10\n[other]\nx=1\n");
    Open();
    EXPECT_EQ(other.controls.m_exitMode, 2);
    sound.controls.m_soundFile = "new.wav";
    // Only the sound name was edited, yet the store writes the values of the other pages too. Keys
    // the file lacks are added at the end of [common], ahead of [other], so x=1 stays in its own
    // section.
    dlg.OnCommand(CSettingsDlg::kOkId);

    // Every other line stays; the existing key keeps its spelling; the stored 10 is saved as 2.
    EXPECT_EQ(File(),
              "; mine\n[common]\nSoundFile=new.wav\nFriendCheckID=17\nExitMode=2\nplaysound=0\nHotKeyShowMsg=0\n"
              "HotKeySend=0\nHotKeyShowMsgvirtualcode=0\nHotKeyShowMsgmodifier=0\n[other]\nx=1\n");
    EXPECT_EQ(settings.m_exitMode, 2);
    EXPECT_EQ(view.closes, (std::vector<int>{1}));
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SettingsDlgTest, CancelStoresNothingAndKeepsWhatApplyStored) {
    WriteSettings("[common]\nplaysound=1\nExitMode=1\n");
    Open();
    // A copy rather than a reference, since the dialog works on settings itself and a reference
    // would compare the object with itself.
    const Settings before = settings;
    dlg.OnPageSelected(3);
    other.controls = {0};
    sound.controls = {false, "x.wav"};
    dlg.OnCommand(CSettingsDlg::kCancelId);
    EXPECT_EQ(File(), "[common]\nplaysound=1\nExitMode=1\n");
    EXPECT_EQ(settings.m_exitMode, before.m_exitMode);
    EXPECT_EQ(settings.m_soundFile, before.m_soundFile);
    EXPECT_EQ(view.closes, (std::vector<int>{2}));
    EXPECT_TRUE(hotKeys.registrations.empty());

    // The second half reuses the dialog after its cancel. The sound page still holds x.wav from
    // above, so this apply stores that as well; the later comparison therefore uses a snapshot of
    // the file, not a literal.
    other.controls = {0};
    dlg.OnApply();
    const std::string applied = File();
    other.controls = {2};
    hotKey.controls.m_sendKey = 1;
    dlg.OnCancel();
    EXPECT_EQ(File(), applied);
    // 0 is what apply stored; the 2 put on the page afterwards is gone with the cancel.
    EXPECT_EQ(settings.m_exitMode, 0);
    EXPECT_EQ(settings.m_hotKeySend, 0);
}

TEST_F(SettingsDlgTest, ShowingAgainShowsTheValuesInForceNotTheCancelledOnes) {
    WriteSettings("[common]\nExitMode=10\nHotKeySend=1\n");
    Open();
    // The values are kept apart on purpose of the check: 10 in the file, 0 cancelled, 1 in force.
    // A 1 on the page after Show can therefore come only from the settings.
    other.controls = {0};
    hotKey.controls.m_sendKey = 0;
    dlg.OnCancel();
    settings.m_exitMode = 1;  // meanwhile the first-exit dialog stored the user's choice
    own.m_nickname = "later";
    dlg.Show();
    EXPECT_EQ(view.shows, 1);
    EXPECT_EQ(other.controls.m_exitMode, 1);
    EXPECT_EQ(hotKey.controls.m_sendKey, 1);
    EXPECT_EQ(dlg.InfoPage().Card().m_nickname, "later");
}

// The settings command while the window is open only brings it forward: what the user is editing stays.
// Closed by OK or cancel, the next command starts again from the stored values.
TEST_F(SettingsDlgTest, ShowingAnOpenWindowKeepsTheUsersEdits) {
    WriteSettings("[common]\nplaysound=1\nSoundFile=old.wav\nExitMode=1\n");
    Open();
    // Open runs just the dialog's initialisation; this first Show is what brings the window up,
    // and the next one then meets an open window.
    dlg.Show();
    EXPECT_TRUE(dlg.IsOpen());
    dlg.OnPageSelected(3);
    sound.controls = {false, "new.wav"};
    other.controls = {0};
    hotKey.controls.m_sendKey = 1;
    settings.m_exitMode = 2;  // a value in force changes meanwhile: the open page still shows the user's
    // With the window open, Show counts as a second show on the view but does not reload the
    // pages: the exit mode stays at the edited 0 although the settings now say 2, and the current
    // row stays 3.
    dlg.Show();
    EXPECT_EQ(view.shows, 2);
    EXPECT_EQ(sound.controls, (SoundPageControls{false, "new.wav"}));
    EXPECT_EQ(other.controls.m_exitMode, 0);
    EXPECT_EQ(hotKey.controls.m_sendKey, 1);
    EXPECT_EQ(dlg.CurrentRow(), 3);

    dlg.OnCommand(CSettingsDlg::kOkId);
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_EQ(settings.m_soundFile, "new.wav");
    // OK stored new.wav, so text left in the hidden window has to give way to the stored value
    // when the dialog is shown again.
    sound.controls = {true, "typed.wav"};  // left in the hidden window
    dlg.Show();
    EXPECT_EQ(sound.controls, (SoundPageControls{false, "new.wav"}));
    EXPECT_TRUE(dlg.IsOpen());

    // Open while the hall hands over another user: the next command shows that user's values.
    sound.controls = {true, "typed.wav"};
    // A changed user id overrides the rule that an open window keeps its edits; otherwise one
    // user's typed values could be saved for the next.
    own.m_userId = kUser + 1;
    settings.m_soundFile = "other.wav";
    dlg.Show();
    EXPECT_EQ(sound.controls, (SoundPageControls{false, "other.wav"}));
}

TEST_F(SettingsDlgTest, BeforeTheHandOverTheSettingsGoToCommon) {
    // An id of 0 stands for no user yet. The values then go to zq/common below the configuration
    // folder, and the program folder stays empty.
    own.m_userId = 0;
    Open();
    other.controls = {1};
    dlg.OnApply();
    EXPECT_NE(config.Read("zq/common").find("ExitMode=1\n"), std::string::npos);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{}) << "no user folder";
}

TEST_F(SettingsDlgTest, MembershipLineOnlyForAMemberBeforeTheExpiryOnTheInformationPage) {
    struct Case {
        int32_t member;
        int64_t expiry;
        int row;
        const char* expected;  // nullptr: no line
    };
    // The line needs three things together: a membership above 0, an expiry strictly later than
    // the clock's now, and row 0 selected. With kNow as the time, kNow + 1 still gives a line,
    // while kNow itself gives none.
    const Case cases[] = {
        {1, 1735660800, 0, "您的会员资格将在2025年1月1日到期"},  // 2024-12-31 16:00 UTC: local date
        {3, kNow + 1, 0, "您的会员资格将在2023年11月15日到期"},
        {1, kNow, 0, nullptr},  // expires now
        {1, kNow - 86400, 0, nullptr},
        {0, 1735660800, 0, nullptr},
        {-1, 1735660800, 0, nullptr},
        {1, 1735660800, 1, nullptr},  // another page is shown
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry);
        // The expiry travels as 32 bits; the largest value here, 1735660800, is below the limit of
        // 2147483647, so the cast loses nothing.
        dlg.SetProfile(dlg.InfoPage().Card(), c.member, int32_t(c.expiry));
        dlg.OnPageSelected(c.row);
        const std::optional<std::string> line = dlg.MembershipLine();
        // A fatal check, because the comparison below dereferences the line whenever text is
        // expected.
        ASSERT_EQ(line.has_value(), c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(GbkToUtf8(*line), c.expected);
        }

        dc.Clear();
        // The paint must agree with MembershipLine: a returned text has to appear on the canvas,
        // 25 above the bottom edge at 362, so at 337.
        dlg.OnEraseBkgnd(dc);
        bool drawn = false;
        for (const auto& t : dc.Of("text"))
            if (line && t.text == *line) {
                drawn = true;
                EXPECT_EQ(t.dst.left, 10);
                EXPECT_EQ(t.dst.top, 362 - 25);
                EXPECT_EQ(t.pixelSize, 13);
                EXPECT_FALSE(t.bold);
                EXPECT_EQ(t.colour, kSkinWhite);
            }
        EXPECT_EQ(drawn, line.has_value());
    }
}

TEST_F(SettingsDlgTest, TheFrameIsPaintedOnlyAfterConstructionSizeAndPageChanges) {
    Open();
    // The change runs before the canvas is cleared, so what is counted comes from the erase alone.
    // Zero texts means that the erase found no paint due.
    const auto textsAfter = [this](auto&& change) {
        change();
        dc.Clear();
        dlg.OnEraseBkgnd(dc);
        return dc.Of("text").size();
    };
    // The empty change shows that opening leaves a paint due; the same call straight after it
    // draws nothing, because the first erase used the mark up.
    EXPECT_GT(textsAfter([] {}), 0u);  // set at construction
    EXPECT_EQ(textsAfter([] {}), 0u);  // cleared by the painting
    EXPECT_GT(textsAfter([this] { dlg.OnSize(); }), 0u);
    EXPECT_GT(textsAfter([this] { dlg.OnPageSelected(2); }), 0u);
    bool heading = false;
    dc.Clear();
    dlg.OnSize();
    dlg.OnEraseBkgnd(dc);
    for (const auto& t : dc.Of("text"))
        if (GbkToUtf8(t.text) == "设置") heading = t.dst.left == 46 && t.dst.top == 36 && t.bold;
    EXPECT_TRUE(heading);
}

TEST_F(SettingsDlgTest, OwnProfileAnswerTakesMembershipFromTheReplyAndTheRestFromTheLogin) {
    // Both start at 0, so the 1 and 2 expected below have to come from the reply.
    own.m_member = 0;
    own.m_gender = 0;
    ProfileReply reply;
    reply.m_profileUserId = kUser;
    reply.m_account = "other";
    reply.m_nickname = "other";
    reply.m_faceIndex = 99;
    reply.m_gender = 1;
    reply.m_figureFlag = 1;
    reply.m_membership = 2;
    reply.m_memberExpiry = int32_t(kNow + 3600);
    // Two sources are merged: account, nickname and face stay as the login gave them, although the
    // reply carries others, while gender, figure, membership and expiry are taken from the reply.
    dlg.SetOwnProfileReply(reply, own);
    const CProfileCard& card = dlg.InfoPage().Card();
    EXPECT_EQ(card.m_account, "player7");
    EXPECT_EQ(card.m_nickname, own.m_nickname);
    EXPECT_EQ(card.m_face, 12);
    EXPECT_EQ(card.m_gender, 1);
    EXPECT_EQ(card.m_figure, 1);
    EXPECT_EQ(dlg.Member(), 2);
    EXPECT_EQ(dlg.MemberExpiry(), int32_t(kNow + 3600));
    view.modalAnswer = 1;
    EXPECT_EQ(dlg.DoModal(), 1);
}

TEST_F(SettingsDlgTest, PagesPaintTheirOwnHeadings) {
    Open();
    const char* headings[] = {"个人资料", "声音设置", "快捷键设置", "其它设置"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        dc.Clear();
        dlg.Page(row).OnEraseBkgnd(dc);
        const auto texts = dc.Of("text");
        // Fatal when nothing was drawn, since the checks below read the first text.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(GbkToUtf8(texts[0].text), headings[row]);
        // Left equals right and top equals bottom: the heading is placed at the point (30, 7), not
        // fitted into a box.
        EXPECT_EQ(texts[0].dst, (SkinRect{30, 7, 30, 7}));
        EXPECT_TRUE(texts[0].bold);
    }
}

// The sound file must stay inside the program folder ("只能播放ZQ目录下的").
TEST(SoundPage, KeepsOnlyFileNamesInsideTheProgramFolder) {
    // The trailing slash is part of the prefix, which keeps /opt/zqx/ding.wav from passing as a
    // path inside /opt/zq.
    const std::string folder = "/opt/zq/";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"ding.wav", "ding.wav"},
        {"sounds/ding.wav", "sounds/ding.wav"},
        {"/opt/zq/sounds/ding.wav", "sounds/ding.wav"},
        {"a..b.wav", "a..b.wav"},
        {"", ""},
        {"../ding.wav", std::nullopt},
        {"sounds/../../ding.wav", std::nullopt},
        {"..\\ding.wav", std::nullopt},
        {"sounds/..", std::nullopt},
        {"/opt/zq/../etc/x.wav", std::nullopt},
        {"/opt/zqx/ding.wav", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:\\WINDOWS\\Media\\ding.wav", std::nullopt},
        {"\\\\host\\share\\ding.wav", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(CSoundPage::InProgramFolder(path, folder), expected);
    }
}

TEST_F(SettingsDlgTest, BrowsingPutsANameRelativeToTheProgramFolderAndRefusesOthers) {
    WriteSettings("[common]\nSoundFile=old.wav\n");
    Open();
    // Path() ends with a slash, so the pieces join directly. The browse result is absolute, and
    // the page gets just the part after the folder.
    sound.browseAnswer = folder.Path() + "sounds/pick.wav";
    sound.controls.m_playSound = true;
    dlg.SoundPage().OnCommand(CSoundPage::kBrowseButtonId);
    ASSERT_EQ(sound.browseRequests.size(), 1u);
    EXPECT_EQ(GbkToUtf8(sound.browseRequests[0].m_filter), "声音文件(*.wav)|*.wav|All Files(*.*)|*.*|");
    EXPECT_EQ(sound.browseRequests[0].m_defaultExtension, "wav");
    EXPECT_EQ(sound.browseRequests[0].m_startFolder, folder.Path());
    EXPECT_EQ(sound.controls, (SoundPageControls{true, "sounds/pick.wav"}));

    // An absolute path elsewhere, a path that starts in the folder but climbs out of it, and no
    // answer at all, as when the file box is cancelled.
    for (std::optional<std::string> refused :
         {std::optional<std::string>("/tmp/elsewhere.wav"), std::optional<std::string>(folder.Path() + "../x.wav"),
          std::optional<std::string>()}) {
        sound.browseAnswer = refused;
        // False in all three cases, with the earlier sounds/pick.wav left in place, so a failed
        // browse costs the user nothing.
        EXPECT_FALSE(dlg.SoundPage().OnBrowse());
        EXPECT_EQ(sound.controls.m_soundFile, "sounds/pick.wav");
    }

    // Cancelled: no notice. Refused: the notice, each time.
    EXPECT_EQ(notices.notices, (std::vector<std::string>(2, ShellTexts::SoundOutsideProgramFolder())));
    EXPECT_EQ(GbkToUtf8(notices.notices[0]), "只能播放ZQ目录下的");
}

// A typed sound file outside the program folder stores nothing at all and says why instead of "更改设置已应用";
// the window stays open with the user's text to correct. Once corrected, everything is stored.
TEST_F(SettingsDlgTest, ApplyOrOkWithASoundFileOutsideTheProgramFolderIsRefused) {
    const std::string before = "[common]\nplaysound=0\nSoundFile=old.wav\nExitMode=0\n";
    for (int button : {CSettingsDlg::kApplyId, CSettingsDlg::kOkId}) {
        SCOPED_TRACE(button);
        // Both buttons share one fixture, so the file is written back, the dialog is opened on it
        // again and the records are cleared; otherwise the first round's ok.wav and notices would
        // leak into the second.
        WriteSettings(before);
        Open();
        notices.notices.clear();
        view.closes.clear();
        hotKeys.registrations.clear();
        sound.controls = {true, "../../home/u/evil.wav"};
        other.controls = {1};
        // The sound name has to be checked before the first value is stored. Were it checked on
        // the way, the new exit mode or the play flag could already be in the file or in memory.
        dlg.OnCommand(button);

        EXPECT_EQ(notices.notices, std::vector<std::string>{ShellTexts::SoundOutsideProgramFolder()});
        EXPECT_TRUE(view.closes.empty());
        EXPECT_EQ(sound.controls, (SoundPageControls{true, "../../home/u/evil.wav"}));
        EXPECT_EQ(File(), before);
        EXPECT_EQ(settings.m_soundFile, "old.wav");
        EXPECT_EQ(settings.m_playSound, 0);
        EXPECT_EQ(settings.m_exitMode, 0);
        EXPECT_TRUE(hotKeys.registrations.empty());

        // An absolute path inside the folder is accepted and shortened. The page shows the short
        // form as well, so control, settings and file agree on ok.wav.
        sound.controls.m_soundFile = folder.Path() + "ok.wav";
        dlg.OnCommand(button);
        EXPECT_EQ(sound.controls.m_soundFile, "ok.wav");
        EXPECT_EQ(settings.m_soundFile, "ok.wav");
        EXPECT_EQ(settings.m_exitMode, 1);
        EXPECT_NE(File().find("SoundFile=ok.wav\n"), std::string::npos);
        // Success looks different for the two buttons: apply reports it with a notice, OK closes
        // the window with its own id.
        if (button == CSettingsDlg::kApplyId) {
            EXPECT_EQ(notices.notices.back(), ShellTexts::SettingsApplied());
        } else {
            EXPECT_EQ(view.closes, std::vector<int>{CSettingsDlg::kOkId});
        }
    }
}

TEST(HotKeyValue, LowByteKeyHighByteFlags) {
    // 0x0642 splits into the low byte 0x42 for the key and the high byte 0x06 for the flags.
    EXPECT_EQ(HotKeyValue::FromWord(0x0642), (HotKeyValue{0x42, 6}));
    EXPECT_EQ((HotKeyValue{0x42, 6}).ToWord(), 0x0642);
    // Each part is cut to its low byte first: 0x142 becomes 0x42 and 0x106 becomes 0x06. Uncut,
    // the key's extra bit would land among the flags.
    EXPECT_EQ((HotKeyValue{0x142, 0x106}).ToWord(), 0x0642);  // only a byte each
}

TEST(SystemWallClock, LocalDateFollowsTheZone) {
    CSystemWallClock clock;
    {
        // The inner scope ends this zone before the next one is set. One clock object serves both,
        // so the zone has to be looked up at each call.
        test::CScopedEnv tz("TZ", "UTC0");
        EXPECT_EQ(clock.LocalDate(kNow), (CalendarDate{2023, 11, 14}));
    }
    // POSIX zone strings count westwards, so CST-8 is eight hours ahead of UTC: 22:13:20 on the
    // 14th becomes 06:13:20 on the 15th.
    test::CScopedEnv tz("TZ", "CST-8");
    EXPECT_EQ(clock.LocalDate(kNow), (CalendarDate{2023, 11, 15}));
}

TEST(ExitChoiceDlg, ShowsTheChoicesPresetToKeepRunningAndReturnsWhatTheUserLeft) {
    struct Case {
        int pick;    // radio index the user checks, -1: leaves the preset
        int button;  // 1 "关闭", 2 "继续运行", 100 the caption's close
        bool accepted;
        int choice;
    };
    const Case cases[] = {
        {0, 1, true, 0},    {2, 1, true, 2}, {-1, 1, true, 1}, {0, 2, false, 1},  // the choice is read only by "关闭"
        {2, 100, false, 1},
    };
    for (const Case& c : cases) {
        // Folds radio pick and button into one number for the failure message: pick 2 with button
        // 1 gives 2001.
        SCOPED_TRACE(c.pick * 1000 + c.button);
        test::CFakeExitChoiceView view;
        test::CRecordingCanvas dc;
        CExitChoiceDlg dlg(view);
        // -2 is no value the view should show, so the later check for 1 also proves that the
        // callback ran.
        int shownChoice = -2;
        // Plays the user while RunExitChoice is waiting: initialise, note the preset, perhaps pick
        // another radio, then press the button.
        view.user = [&] {
            dlg.OnInitDialog(dc);
            shownChoice = view.choice;
            if (c.pick >= 0) view.choice = c.pick;
            dlg.OnCommand(c.button);
        };
        // Passed in and out: an accepted run overwrites it with the radio's index, any other
        // ending leaves the preset. Pick 0 with button 2 therefore still gives 1.
        int choice = CExitChoiceDlg::kPreset;
        EXPECT_EQ(dlg.RunExitChoice(choice), c.accepted);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(shownChoice, 1);
        EXPECT_EQ(dlg.TemplateId(), 144);
        EXPECT_EQ(GbkToUtf8(view.text), "退出确认");
        EXPECT_EQ(GbkToUtf8(view.explanation),
                  "这是您首次退出蓝鸽，请选择以后退出的方式，退出方式也可以随时在蓝鸽客户端内设置");
    }
}

TEST(AboutDlg, TitleIconAndProduct) {
    test::CFakeAboutView view;
    CAboutDlg dlg(view);
    // The title, icon and product are read after the modal call, which has to have handed them to
    // the view by then.
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(GbkToUtf8(view.title), "关于 ZQ");
    EXPECT_EQ(view.icon, 128);
    EXPECT_EQ(GbkToUtf8(view.product), "蓝鸽");
}

}  // namespace
}  // namespace zq
