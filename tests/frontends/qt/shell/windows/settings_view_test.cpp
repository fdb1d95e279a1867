/*
 * Drives the real Qt settings window and compares three places that must agree or deliberately
 * differ: the widgets, the in-memory Settings, and the profile text stored for the user under a
 * temporary folder. The fixture joins a dialog object to its Qt views and to objects that record
 * notices and opened addresses; Open() hands over the profile, creates the widgets and shows the
 * window. Tests then act through clicks and keys and read the results back. Where a call blocks in
 * a modal loop, the user's actions are queued on a zero-delay timer beforehand.
 */
#include "frontends/qt/shell/settings_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/settings.h"
#include "config/user_paths.h"
#include "platform/gbk_text.h"
#include "platform/ini_file.h"
#include "protocol/messages.h"
#include "support/recording_main_window.h"
#include "support/recording_notices.h"
#include "support/temp_folder.h"
#include "frontends/qt/shell/hot_key_edit.h"
#include "frontends/qt/shell/page_list_box_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "tests/ui/shell/recording_settings_views.h"
#include "window_probes.h"

namespace zq {
namespace {

constexpr int kUser = 4321;
// The clock is pinned to this second, so an expiry of kNow - 1 has just passed and kNow + 86400 is
// a day ahead.
constexpr int64_t kNow = 1700000000;

// The settings window as the main window opens it: the Qt views over the main window's values.
class SettingsViewTest : public ::testing::Test {
protected:
    // This body runs after all members are built, dlg included, so dlg has to pick the values up
    // later: the profile through SetOwnProfile() in Open(), the settings when the window is shown.
    SettingsViewTest() {
        own.m_userId = kUser;
        own.m_account = "player7";
        // The model holds GBK bytes while this source is UTF-8, hence the conversion here and the
        // reverse one wherever a notice is compared.
        own.m_nickname = Utf8ToGbk("小明");
        own.m_gender = 1;
        own.m_figure = 1;
        own.m_face = 3;
        clock.now = kNow;
        settings.m_playSound = 1;
        settings.m_soundFile = "online.wav";
        settings.m_hotKeySend = 1;
        settings.m_hotKeyShowMsg = 1;
        settings.m_hotKeyShowMsgVirtualCode = 0x51;
        // Modifier bits add up: 1 is Shift, 2 is Ctrl, 4 is Alt. So 3 with key 0x51 reads "Ctrl +
        // Shift + Q", and Ctrl + Alt would be 6.
        settings.m_hotKeyShowMsgModifier = 3;
        settings.m_exitMode = 10;
    }
    // The profile and the hook go in before Create() and Show(), so the pages have an account to
    // display when they first appear. The processEvents() call delivers the queued show and paint
    // events before a test reads geometry or pixels.
    CSettingsView& Open() {
        dlg.SetOwnProfile(own);
        dlg.SetReRegisterHotKeyHook([this] { ++reRegistrations; });
        views.Create(dlg);
        dlg.Show();
        QApplication::processEvents();
        return views.View();
    }
    std::string Setting(const char* key) {
        return GetProfileString(SettingPath(kUser), kSettingSection, key, "<none>", kSettingTextMax);
    }

    // Declaration order carries meaning: the two folders come before the environment overrides
    // that read their paths, and the views and values come before dlg, which is constructed from
    // them. Destruction runs in reverse, so dlg goes before everything it was given.
    test::CTempFolder folder;
    test::CTempFolder config;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", config.Path()};
    Settings settings;
    OwnProfile own;
    test::CRecordingNotices notices;
    test::CRecordingShell shell;
    test::CFixedClock clock;
    CQtSettingsViews views;
    CSettingsDlg dlg{views.Dialog(), views.Pages(), {settings, own, notices, shell, clock}};
    int reRegistrations = 0;
};

TEST_F(SettingsViewTest, PagesShowTheStartUpValues) {
    CSettingsView& v = Open();
    // The title goes through GBK and back, which also shows that its characters exist in that
    // encoding.
    EXPECT_EQ(GbkToUtf8(CQtSkinCanvas::ToGbk(v.windowTitle())), "蓝鸽设置");
    EXPECT_EQ(v.size(), QSize(522, 362));
    ASSERT_EQ(v.PageList()->count(), 4);
    const char* rows[] = {"个人资料", "声音设置", "快捷建设置", "其它设置"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v.PageList()->item(i)->text(), QString::fromUtf8(rows[i]));
    EXPECT_EQ(v.PageList()->geometry(), QRect(5, 56, 113, 265));
    EXPECT_EQ(v.PageList()->currentRow(), 0);

    EXPECT_TRUE(v.InfoPage().isVisible());
    EXPECT_EQ(v.InfoPage().geometry(), QRect(122, 28, 394, 294));
    EXPECT_EQ(v.InfoPage().AccountEdit()->toPlainText(), "player7");
    EXPECT_TRUE(v.SoundPage().PlayCheck()->isChecked());
    EXPECT_EQ(v.SoundPage().FileEdit()->text(), "online.wav");
    // A stored m_hotKeySend of 1 selects Enter; the apply test below shows that Alt+S is stored as
    // 0.
    EXPECT_TRUE(v.HotKeyPage().Radio(CHotKeyPage::kSendEnterId)->isChecked());
    EXPECT_FALSE(v.HotKeyPage().Radio(CHotKeyPage::kSendAltSId)->isChecked());
    EXPECT_TRUE(v.HotKeyPage().Radio(CHotKeyPage::kShowMsgCustomId)->isChecked());
    EXPECT_EQ(v.HotKeyPage().HotKeyEdit()->Value(), (HotKeyValue{0x51, 3}));
    EXPECT_EQ(v.HotKeyPage().HotKeyEdit()->text(), "Ctrl + Shift + Q");
    // not chosen yet (10) shows as "ask when the hall closes"
    EXPECT_TRUE(v.OtherPage().Radio(2)->isChecked());
    EXPECT_EQ(v.OtherPage().Radio(2)->text(), QString::fromUtf8("休闲游戏大厅关闭时提示"));
    for (QWidget* page : std::initializer_list<QWidget*>{&v.SoundPage(), &v.HotKeyPage(), &v.OtherPage()})
        EXPECT_FALSE(page->isVisible());
    // the account is shown, not typed into
    v.InfoPage().AccountEdit()->setFocus();
    // The keys are sent straight to the focused edit, so unchanged text means the control itself
    // rejects typing.
    QTest::keyClicks(v.InfoPage().AccountEdit(), "xyz");
    EXPECT_EQ(v.InfoPage().AccountEdit()->toPlainText(), "player7");
}

// The frame is painted only while the dialog's repaint flag is set; the rounded corners must survive a size
// change all the same.
TEST_F(SettingsViewTest, CornersStayCutAfterASizeChange) {
    CSettingsView& v = Open();
    // The first size is the one the window already has, so only 560 x 400 is a real change; both
    // must give the same corners.
    for (QSize size : {QSize(522, 362), QSize(560, 400)}) {
        SCOPED_TRACE(size.width());
        v.resize(size);
        QApplication::processEvents();
        const QImage shot = v.Snapshot();
        // Alpha 0 means the pixel is cut out of the window shape, 255 that it is opaque. Two
        // opposite corners are sampled, and the second is computed from the image so it follows
        // the new size.
        EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(shot.pixel(shot.width() - 1, shot.height() - 1)), 0);
        EXPECT_EQ(qAlpha(shot.pixel(60, 10)), 255);
        EXPECT_EQ(shot.pixel(60, 3), test::Shot(v).pixel(60, 3));  // the caption band is there
    }
}

TEST_F(SettingsViewTest, PageListShowsOnePageAtATime) {
    CSettingsView& v = Open();
    QWidget* pages[] = {&v.InfoPage(), &v.SoundPage(), &v.HotKeyPage(), &v.OtherPage()};
    // Row 0 is current at the start, so every entry in this order is a real change, and the last
    // one covers the return to the first page.
    for (int row : {2, 3, 1, 0}) {
        SCOPED_TRACE(row);
        v.PageList()->setCurrentRow(row);
        EXPECT_EQ(dlg.CurrentRow(), row);
        // Checking all four pages against the row catches both a page that fails to appear and an
        // old one left showing.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pages[i]->isVisible(), i == row);
    }
}

TEST_F(SettingsViewTest, ApplyStoresWhatTheControlsSay) {
    CSettingsView& v = Open();
    v.PageList()->setCurrentRow(1);
    v.SoundPage().PlayCheck()->setChecked(false);
    v.SoundPage().FileEdit()->setText("sounds/new.wav");
    v.PageList()->setCurrentRow(2);
    v.HotKeyPage().Radio(CHotKeyPage::kSendAltSId)->click();
    // Qt gives keyboard focus only to a visible widget, which is why row 2 was made current first.
    v.HotKeyPage().HotKeyEdit()->setFocus();
    QTest::keyClick(v.HotKeyPage().HotKeyEdit(), Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier);
    v.PageList()->setCurrentRow(3);
    v.OtherPage().Radio(0)->click();

    QTest::mouseClick(v.CommandButton(CSettingsDlg::kApplyId), Qt::LeftButton);
    EXPECT_EQ(settings.m_playSound, 0);
    EXPECT_EQ(settings.m_soundFile, "sounds/new.wav");
    EXPECT_EQ(settings.m_hotKeySend, 0);
    // F5 has virtual code 0x74, and Ctrl (2) plus Alt (4) gives 6. The profile keeps numbers as
    // decimal text, so the same key is read back below as "116".
    EXPECT_EQ(settings.m_hotKeyShowMsgVirtualCode, 0x74);
    EXPECT_EQ(settings.m_hotKeyShowMsgModifier, 6);
    EXPECT_EQ(settings.m_exitMode, 0);
    EXPECT_EQ(Setting("playsound"), "0");
    EXPECT_EQ(Setting("soundfile"), "sounds/new.wav");
    EXPECT_EQ(Setting("HotKeySend"), "0");
    // This choice was not touched, yet its key must be present: apply writes unchanged values too.
    EXPECT_EQ(Setting("HotKeyShowMsg"), "1");
    EXPECT_EQ(Setting("HotKeyShowMsgvirtualcode"), "116");
    EXPECT_EQ(Setting("HotKeyShowMsgmodifier"), "6");
    EXPECT_EQ(Setting("ExitMode"), "0");
    EXPECT_EQ(reRegistrations, 1);
    // ASSERT rather than EXPECT, because the next line indexes the first element.
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(GbkToUtf8(notices.notices[0]), "更改设置已应用");
    EXPECT_TRUE(v.isVisible());  // apply keeps the window open
}

TEST_F(SettingsViewTest, CancelAndTheCaptionCloseStoreNothing) {
    CSettingsView& v = Open();
    // click() works on a radio whose page is hidden, so the row need not change first. The mouse
    // clicks below go to buttons that are on view.
    v.OtherPage().Radio(0)->click();
    QTest::mouseClick(v.CommandButton(CSettingsDlg::kCancelId), Qt::LeftButton);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(settings.m_exitMode, 10);
    // Still the default text, so cancelling did not even write the old value.
    EXPECT_EQ(Setting("ExitMode"), "<none>");

    // shown again: the values are the main window's, not the cancelled edit
    dlg.Show();
    EXPECT_TRUE(v.isVisible());
    // Radio 2 is how the stored 10 is displayed; radio 0 would still be checked here if showing
    // the window did not reload the values.
    EXPECT_TRUE(v.OtherPage().Radio(2)->isChecked());
    v.OtherPage().Radio(1)->click();
    QTest::mouseClick(v.Button(CSkinDialog::kCloseId), Qt::LeftButton);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(settings.m_exitMode, 10);

    // OK stores and closes
    dlg.Show();
    v.OtherPage().Radio(1)->click();
    QTest::mouseClick(v.CommandButton(CSettingsDlg::kOkId), Qt::LeftButton);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(settings.m_exitMode, 1);
    EXPECT_EQ(Setting("ExitMode"), "1");
    // Closing with OK is silent, unlike apply, which reports with a notice.
    EXPECT_TRUE(notices.notices.empty());
}

TEST_F(SettingsViewTest, BrowseTakesASoundFileOfTheProgramFolder) {
    CSettingsView& v = Open();
    folder.Write("sounds/ding.wav", "RIFF");
    test::CTempFolder elsewhere;
    elsewhere.Write("other.wav", "RIFF");
    struct Case {
        std::string path;
        // Text expected in the edit afterwards. A file under the program folder is shortened to
        // its relative path; for the refused one the text from the previous case must remain, so
        // the order of the cases matters.
        const char* shown;
    } const cases[] = {
        {folder / "sounds/ding.wav", "sounds/ding.wav"},
        {elsewhere / "other.wav", "sounds/ding.wav"},  // refused: the edit keeps its text
    };
    v.PageList()->setCurrentRow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Queued before the click because the click does not return until the file dialog ends.
        // The timer fires inside that dialog's event loop, while c and the other captured
        // references are still alive.
        QTimer::singleShot(0, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->nameFilters(),
                      (QStringList{QString::fromUtf8("声音文件(*.wav) (*.wav)"), "All Files(*.*) (*.*)"}));
            // Canonical paths on both sides keep a symbolic link in the temporary path from
            // causing a false mismatch.
            EXPECT_EQ(QDir(files->directory()).canonicalPath(),
                      QDir(QString::fromStdString(folder.Path())).canonicalPath());
            files->selectFile(QString::fromStdString(c.path));
            // done() is protected in QFileDialog but public in QDialog. The cast gives access, and
            // the virtual call still runs the file dialog's own version.
            static_cast<QDialog*>(files)->done(QDialog::Accepted);
        });
        QTest::mouseClick(v.SoundPage().BrowseButton(), Qt::LeftButton);
        EXPECT_EQ(v.SoundPage().FileEdit()->text(), c.shown);
    }
    // Two files were picked and one notice came out, so the accepted pick was silent.
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(GbkToUtf8(notices.notices[0]), "只能播放ZQ目录下的");

    // Typed instead: "确定" refuses it with the same notice and the window stays open on the typed text.
    const QString typed = QString::fromStdString(elsewhere / "other.wav");
    v.SoundPage().FileEdit()->setText(typed);
    QTest::mouseClick(v.CommandButton(CSettingsDlg::kOkId), Qt::LeftButton);
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.SoundPage().FileEdit()->text(), typed);
    EXPECT_EQ(notices.notices.size(), 2u);
    // Browsing had put "sounds/ding.wav" in the edit, but only a successful OK or apply moves the
    // text into the settings, so the start-up value is still there.
    EXPECT_EQ(settings.m_soundFile, "online.wav");
    EXPECT_EQ(Setting("soundfile"), "<none>");
}

TEST_F(SettingsViewTest, OwnProfileRunsModalUntilOkOrCancel) {
    struct Case {
        int button;
        // What DoModal() returns: 1 for OK, 2 for both cancel and the caption's close.
        int result;
        int exitMode;
    } const cases[] = {{CSettingsDlg::kOkId, 1, 0}, {CSettingsDlg::kCancelId, 2, 10}, {CSkinDialog::kCloseId, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The OK case leaves 0 behind, so the value is reset for each case to start from 10.
        settings.m_exitMode = 10;
        CQtSettingsViews w;
        CSettingsDlg d{w.Dialog(), w.Pages(), {settings, own, notices, shell, clock}};
        ProfileReply reply;
        reply.m_gender = 1;
        // Here the profile arrives as a server reply combined with the own profile, not through
        // SetOwnProfile() as in the fixture.
        d.SetOwnProfileReply(reply, own);
        w.Create(d);
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QApplication::activeModalWidget(), &w.View());
            w.View().OtherPage().Radio(0)->click();
            QAbstractButton* b =
                c.button == CSkinDialog::kCloseId ? w.View().Button(c.button) : w.View().CommandButton(c.button);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_FALSE(w.View().isVisible());
        EXPECT_EQ(settings.m_exitMode, c.exitMode);
    }
}

// The membership line at (10, bottom - 25): white text on the orange skin, only on the information page.
TEST_F(SettingsViewTest, MembershipLineOnlyForAMemberOnTheInformationPage) {
    struct Case {
        int member;
        int64_t expiry;
        int row;
        // The line needs a member, an expiry still ahead and row 0. Each later case breaks exactly
        // one of these conditions compared with the first.
        bool drawn;
    } const cases[] = {
        {2, kNow + 86400, 0, true},
        {0, kNow + 86400, 0, false},
        {2, kNow - 1, 0, false},
        {2, kNow + 86400, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << " " << c.row);
        own.m_member = c.member;
        // The field is 32 bits wide; the largest value used, 1700086400, is below the limit of
        // 2147483647.
        own.m_memberExpiry = int32_t(c.expiry);
        CQtSettingsViews w;
        CSettingsDlg d{w.Dialog(), w.Pages(), {settings, own, notices, shell, clock}};
        d.SetOwnProfile(own);
        w.Create(d);
        d.Show();
        w.View().PageList()->setCurrentRow(c.row);
        const QImage shot = test::Shot(w.View());
        // Measured from the bottom of the image: at a height of 362 the strip covers rows 337 to
        // 350.
        const QRect line(10, shot.height() - 25, 240, 14);
        // Text is recognised by a count of near-white pixels, not by an exact picture, so the
        // check does not depend on how the font is rendered.
        EXPECT_EQ(test::CountNear(shot, line, qRgb(255, 255, 255)) > 20, c.drawn);
        w.View().hide();
    }
}

// The information page's column of the profile card.
TEST_F(SettingsViewTest, InformationPageDrawsTheCardInThePageColumn) {
    CSettingsView& v = Open();
    const QImage page = test::Shot(v.InfoPage());
    // the girl's figure at (9, 40), the face box at (178, 58)-(214, 94) around the face at (180, 60)
    EXPECT_TRUE(test::SamePixels(page, QRect(9, 40, 155, 226), CQtSkinBitmaps::Bitmap(219), QPoint(0, 0)));
    // The outline spans 178 to 213 inclusive, 36 pixels, which leaves 2 pixels on each side of the
    // 32-pixel face.
    EXPECT_EQ(page.pixel(178, 58), qRgb(255, 109, 0));
    EXPECT_EQ(page.pixel(213, 93), qRgb(255, 109, 0));
    // Faces lie side by side in one picture, 32 pixels each, so face 3 starts at x = 96.
    EXPECT_TRUE(test::SamePixels(page, QRect(180, 60, 32, 32), CQtSkinBitmaps::Bitmap(167), QPoint(3 * 32, 0)));
    // the value boxes' orange outline, white inside
    EXPECT_EQ(page.pixel(220, 140), qRgb(255, 109, 0));
    EXPECT_EQ(page.pixel(300, 150), qRgb(255, 255, 255));
    // the buttons on the white panel use the second picture set
    EXPECT_EQ(dlg.InfoPage().MemberButton().PictureSet(), 1);
    // The button is found by its id among the page's children, then clicked as a user would; the
    // address it opens lands in shell.urls.
    for (CSkinButtonView* b : v.InfoPage().findChildren<CSkinButtonView*>())
        if (b->Id() == CInfoPage::kMemberButtonId) QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_EQ(shell.urls.size(), 1u);
    EXPECT_EQ(shell.urls[0], "https://portal.zq.example/member/huiyuan.htm");
}

}  // namespace
}  // namespace zq
