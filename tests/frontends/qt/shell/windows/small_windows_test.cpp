// The small shell windows: the hot-key control, the first-exit choice, the profile, the system message,
// the web panel and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "platform/gbk_text.h"
#include "support/recording_main_window.h"
#include "support/temp_folder.h"
#include "ui/shell/about_dlg.h"
#include "frontends/qt/shell/about_view.h"
#include "frontends/qt/shell/dialog_port.h"
#include "frontends/qt/shell/exit_choice_view.h"
#include "frontends/qt/shell/hot_key_edit.h"
#include "frontends/qt/shell/profile_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/shell_views.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "frontends/qt/shell/sys_msg_view.h"
#include "frontends/qt/shell/web_browser2.h"
#include "frontends/qt/shell/web_panel_view.h"
#include "window_probes.h"

namespace zq {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs `user` against the modal window once it is up.
template <class View>
void WhenModal(std::function<void(View&)> user) {
    // The timer fires only once an event loop runs, which the blocking modal call provides, so
    // WhenModal() has to come before that call. The callback is copied because this function
    // returns first, but whatever it captured by reference must outlive the modal call.
    QTimer::singleShot(0, [user] {
        // The cast yields null when the active window is missing or of another class, and the
        // assertion then stops the callback before it is used.
        auto* view = qobject_cast<View*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        user(*view);
    });
}

// Sends key presses to one control in turn, so each case must fully replace the value left by the
// one before. Flags add up as Shift 1, Ctrl 2, Alt 4. An exclamation mark typed with Shift is
// reported as 0x31, the key of digit 1, and keypad 5 as 0x65 with no flag for the keypad itself.
// Alt + Tab is taken as a value instead of moving the focus.
TEST(HotKeyEdit, ReportsTheVirtualKeyAndTheControlFlags) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        HotKeyValue value;
        const char* text;
    } const cases[] = {
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, {0x58, 6}, "Ctrl + Alt + X"},
        {Qt::Key_F5, Qt::ShiftModifier, {0x74, 1}, "Shift + F5"},
        {Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, {0x31, 3}, "Ctrl + Shift + 1"},
        {Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier, {0x65, 4}, "Alt + Num 5"},
        {Qt::Key_F10, Qt::NoModifier, {0x79, 0}, "F10"},
        {Qt::Key_Home, Qt::ControlModifier, {0x24, 2}, "Ctrl + Home"},
        {Qt::Key_Tab, Qt::AltModifier, {0x09, 4}, "Alt + Tab"},
    };
    QWidget window;
    auto* edit = new CHotKeyEdit(&window);
    window.show();
    edit->setFocus();
    // With no key set the control shows a word for "none" rather than an empty text; clearing it
    // below must bring that word back.
    EXPECT_EQ(edit->text(), U("无"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(edit->Value(), c.value);
        EXPECT_EQ(edit->text(), c.text);
    }
    // a modifier alone changes nothing; Backspace alone empties the control
    QTest::keyClick(edit, Qt::Key_Control, Qt::ControlModifier);
    // Still the Alt + Tab of the last case, so pressing Ctrl by itself neither clears nor alters
    // the value.
    EXPECT_EQ(edit->Value(), (HotKeyValue{0x09, 4}));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->Value(), HotKeyValue{});
    EXPECT_EQ(edit->text(), U("无"));
    // a stored value keeps only its low bytes, as the control's word holds them
    edit->SetValue({0x1151, 0x0102});
    // Each part is cut to 8 bits: 0x1151 becomes 0x51 and 0x0102 becomes 0x02.
    EXPECT_EQ(edit->Value(), (HotKeyValue{0x51, 0x02}));
}

TEST(QtDialogPort, ExitChoiceReturnsTheRadioLeftChecked) {
    struct Case {
        int preset;
        int pick;    // radio index clicked, -1 none
        int button;  // 1 "关闭", 2 "继续运行", 100 the caption's close
        bool accepted;
        // Value of the in-out argument afterwards. Only button 1 writes the picked radio back; in
        // the fourth case radio 2 is clicked, but button 2 ends the dialog and the preset 1 stays.
        int choice;
    } const cases[] = {
        {1, 2, 1, true, 2},
        {1, 0, 1, true, 0},
        {1, -1, 1, true, 1},
        {1, 2, 2, false, 1},
        {1, 0, 100, false, 1},
    };
    // One port serves all the cases, so a choice made in one run must not leak into the next.
    CQtDialogPort port;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pick << " " << c.button);
        // The checks live in a callback, and a callback that did not run would fail nothing; this
        // flag proves that it did.
        bool seen = false;
        WhenModal<CExitChoiceView>([&](CExitChoiceView& v) {
            seen = true;
            EXPECT_EQ(v.windowTitle(), U("退出确认"));
            EXPECT_EQ(v.Explanation()->text(),
                      U("这是您首次退出蓝鸽，请选择以后退出的方式，退出方式也可以随时在蓝鸽客户端内设置"));
            // The preset has to be visible as the checked radio before anything is clicked, since
            // with pick -1 it is also the answer returned.
            EXPECT_TRUE(v.Radio(c.preset)->isChecked());
            EXPECT_EQ(v.Radio(1)->text(), U("不关闭"));
            if (c.pick >= 0) v.Radio(c.pick)->click();
            // The caption's close is looked up through Button() and carries no text; the two
            // labelled buttons come from CommandButton().
            QAbstractButton* b = c.button == 100 ? v.Button(100) : v.CommandButton(c.button);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->text(), c.button == 1 ? U("关闭") : c.button == 2 ? U("继续运行") : QString());
            QTest::mouseClick(b, Qt::LeftButton);
        });
        int choice = c.preset;
        EXPECT_EQ(port.RunExitChoice(choice), c.accepted);
        EXPECT_TRUE(seen);
        EXPECT_EQ(choice, c.choice);
    }
}

class ShellWindowsTest : public ::testing::Test {
protected:
    // Declared before programFolder, whose initialiser reads this path.
    test::CTempFolder folder;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CRecordingShell shell;
    CQtShellViews views;
};

// The profile card in the window's column; the account is the edit's, typing locked.
TEST_F(ShellWindowsTest, ProfileWindowShowsTheCardAndOpensThePortalPages) {
    struct Case {
        int gender, figure, face;
        const char* nickname;
        const char* title;
        // Gender 0 expects picture 218 and gender 2 expects 219, the picture that gender 1 also
        // gets on the settings page.
        int figurePicture;
    } const cases[] = {
        {0, 0, 5, "小明", "小明的个人资料", 218},
        {2, 7, 150, "", "的个人资料", 219},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::unique_ptr<CProfileWindow> window = views.MakeProfileWindow(shell);
        window->Dlg().SetCard({"acc1", Utf8ToGbk(c.nickname), c.gender, c.figure, c.face});
        // The recorder is shared by both cases, so addresses from the first must be dropped before
        // the second is compared.
        shell.urls.clear();
        WhenModal<CProfileView>([&](CProfileView& v) {
            // An empty nickname is not replaced by the account: the title is then just the suffix.
            EXPECT_EQ(v.windowTitle(), U(c.title));
            EXPECT_EQ(v.size(), QSize(420, 336));
            EXPECT_EQ(v.AccountEdit()->toPlainText(), "acc1");
            EXPECT_EQ(v.AccountEdit()->geometry(), QRect(231, 131, 174, 19));
            v.AccountEdit()->setFocus();
            QTest::keyClicks(v.AccountEdit(), "zz");
            EXPECT_EQ(v.AccountEdit()->toPlainText(), "acc1");
            // Format_RGB32 reports every pixel as opaque, so comparing with qRgb(), which also
            // sets full alpha, is exact.
            const QImage shot = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The card is the one from the settings page, but the figure sits 20 pixels lower
            // here, at y = 60 instead of 40.
            EXPECT_TRUE(test::SamePixels(shot, QRect(9, 60, 155, 226), CQtSkinBitmaps::Bitmap(c.figurePicture), {}));
            // The face number selects a 32-pixel column of the picture: face 150 starts at x =
            // 4800.
            EXPECT_TRUE(test::SamePixels(shot, QRect(190, 80, 32, 32), CQtSkinBitmaps::Bitmap(167), {c.face * 32, 0}));
            EXPECT_EQ(shot.pixel(188, 78), qRgb(255, 109, 0));
            EXPECT_EQ(shot.pixel(230, 160), qRgb(255, 109, 0));  // the nickname's box
            EXPECT_EQ(shot.pixel(231, 208), qRgb(255, 255, 255));  // inside the gender's box, left of its text
            std::map<int, CSkinButtonView*> buttons;
            // Indexing by id lets the test name its buttons; at() throws when an id is absent, so
            // a missing button cannot pass unnoticed.
            for (CSkinButtonView* b : v.findChildren<CSkinButtonView*>()) buttons[b->Id()] = b;
            EXPECT_EQ(buttons.at(1026)->text(), U("成为会员"));
            EXPECT_EQ(buttons.at(1027)->text(), U("负分清零"));
            QTest::mouseClick(buttons.at(1026), Qt::LeftButton);
            QTest::mouseClick(buttons.at(1027), Qt::LeftButton);
            // This click must come last: it ends the modal loop, and its id is the result
            // DoModal() returns below.
            QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        });
        EXPECT_EQ(window->Dlg().DoModal(), 1);
        EXPECT_EQ(shell.urls, (std::vector<std::string>{"https://portal.zq.example/member/huiyuan.htm",
                                                        "https://portal.zq.example/richcenter/userlogin.php"}));
    }
}

TEST_F(ShellWindowsTest, SystemMessageWindowsKeepTheirTextsAndOpenTheGiftPage) {
    std::vector<std::string> opened;
    // The views are declared before the dialogs that refer to them, so they are destroyed after
    // them.
    std::unique_ptr<ISysMsgView> giftView = views.MakeSysMsgView();
    std::unique_ptr<ISysMsgView> plainView = views.MakeSysMsgView();
    CSysMsgDlg gift(*giftView, Utf8ToGbk("您收到了礼物"), true, [&](const std::string& url) { opened.push_back(url); });
    CSysMsgDlg plain(*plainView, Utf8ToGbk("维护通知"), false, nullptr);
    // These two values end up in the query of the page opened by button 2, which is compared in
    // full further down.
    gift.SetGiftLogin("player7", "pw");
    // Open() returns at once, unlike DoModal(), so both windows can be up together and be examined
    // side by side.
    gift.Open();
    plain.Open();
    // The factory returns the interface; the cast reaches the Qt widgets behind it.
    auto& g = static_cast<CSysMsgView&>(*giftView);
    auto& p = static_cast<CSysMsgView&>(*plainView);
    QApplication::processEvents();
    for (CSysMsgView* v : {&g, &p}) {
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->windowTitle(), U("系统消息"));
        EXPECT_NE(v->Button(CSkinDialog::kMinimiseId), nullptr);
        EXPECT_FALSE(v->windowIcon().isNull());  // the client's icons
    }
    EXPECT_EQ(g.TextEdit()->toPlainText(), U("您收到了礼物"));
    EXPECT_EQ(p.TextEdit()->toPlainText(), U("维护通知"));
    g.TextEdit()->setFocus();
    QTest::keyClicks(g.TextEdit(), "x");
    EXPECT_EQ(g.TextEdit()->toPlainText(), U("您收到了礼物"));

    auto buttonsOf = [](CSysMsgView& v) {
        std::map<int, CSkinButtonView*> buttons;
        for (CSkinButtonView* b : v.findChildren<CSkinButtonView*>()) buttons[b->Id()] = b;
        return buttons;
    };
    auto gb = buttonsOf(g), pb = buttonsOf(p);
    EXPECT_TRUE(gb.at(2)->isVisible());
    // The button exists in the plain window as well but stays hidden, so at(2) finds it and the
    // visibility tells the two kinds apart.
    EXPECT_FALSE(pb.at(2)->isVisible());
    EXPECT_EQ(gb.at(2)->text(), U("查看"));
    QTest::mouseClick(gb.at(2), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{
                          "https://gift.zq.example/giftsys/giftsyslogin.php?username=player7&userpwd=pw&logintype=3"});
    // "关闭" and the caption's close both end a window through its dialog
    QTest::mouseClick(gb.at(1), Qt::LeftButton);
    EXPECT_TRUE(gift.Closed());
    EXPECT_FALSE(g.isVisible());
    QTest::mouseClick(p.Button(CSkinDialog::kCloseId), Qt::LeftButton);
    EXPECT_TRUE(plain.Closed());
    EXPECT_FALSE(p.isVisible());
}

TEST_F(ShellWindowsTest, WebPanelPlacesItsBrowserAndNavigatesOnceUp) {
    // The shell is handed to the views before a panel opens, because without an embedded browser
    // the page is passed on to it.
    views.SetShell(&shell);
    CWebPanels panels(views);
    const std::string url = "https://gift.zq.example/giftsys/giftsyslogin.php?username=a&userpwd=secret&logintype=1";
    CWebPanelDlg& dlg = panels.Open(Utf8ToGbk("礼品"), url);
    auto& v = static_cast<CWebPanelView&>(dlg.DlgView());
    EXPECT_TRUE(v.isVisible());
    EXPECT_EQ(v.size(), QSize(622, 549));
    EXPECT_EQ(v.windowTitle(), U("礼品"));
    EXPECT_EQ(v.Browser()->geometry(), QRect(3, 27, 616, 515));
    // Nothing has run the event loop since Open(), so the timer is still pending and the browser
    // has no address yet. A processEvents() call before this line could spoil the check.
    EXPECT_TRUE(v.Browser()->Url().empty());
    EXPECT_TRUE(v.TimerRunning(CWebPanelDlg::kNavigateTimer));
    // Keeps processing events until the timer has fired and the address is set, or the wait times
    // out.
    QTRY_COMPARE(v.Browser()->Url(), url);
    EXPECT_FALSE(v.TimerRunning(CWebPanelDlg::kNavigateTimer));
    v.resize(700, 600);
    // The browser keeps fixed margins of 6 pixels in width and 34 in height: 700 - 6 = 694 and 600
    // - 34 = 566.
    EXPECT_EQ(v.Browser()->geometry(), QRect(3, 27, 694, 566));
    if (!CWebBrowser2::Embedded()) {
        // the page went to the default browser once; the placeholder names it without the password
        EXPECT_EQ(shell.urls, std::vector<std::string>{url});
        // Only the displayed text hides the password; the address given to the shell above is
        // complete, as the login needs it.
        EXPECT_FALSE(v.Browser()->Link()->text().contains("secret"));
        EXPECT_TRUE(v.Browser()->Link()->text().contains("userpwd=***"));
        emit v.Browser()->Link()->linkActivated("#open");
        // One entry from the automatic opening plus one from the link.
        EXPECT_EQ(shell.urls.size(), 2u);
    }
    // a second gift page is a window of its own
    CWebPanelDlg& second = panels.Open(Utf8ToGbk("礼品"), url);
    EXPECT_NE(&second.DlgView(), &dlg.DlgView());
    QTest::mouseClick(v.Button(CSkinDialog::kCloseId), Qt::LeftButton);
    EXPECT_TRUE(dlg.Closed());
    // Closing the first panel removes it from the list, and the second, opened with the same title
    // and address, is unaffected.
    EXPECT_EQ(panels.Windows(), std::list<CWebPanelDlg*>{&second});
}

// The main window's small advertisement panel: navigated at start-up, it names the page and opens nothing
// until the link is clicked.
TEST_F(ShellWindowsTest, BrowserPlaceholderFitsTheAddressAndOpensItOnClick) {
    if (CWebBrowser2::Embedded()) GTEST_SKIP() << "pages are shown in place";
    QWidget window;
    auto* browser = new CWebBrowser2(&window);
    browser->SetShell(&shell);
    browser->setGeometry(10, 327, 176, 60);
    window.resize(200, 400);
    window.show();
    const std::string url = "https://ad.zq.example/imad/imad.html?user=player7&pwd=hidden&from=client-start";
    browser->Navigate(url);
    // A bare Navigate() only fills the placeholder, whereas the web panel above opened its page
    // without a click.
    EXPECT_TRUE(shell.urls.empty());
    QLabel* link = browser->Link();
    QTextDocument text;
    // The label holds markup, so it is parsed to plain text first; measuring the raw string would
    // count tags the user does not see.
    text.setHtml(link->text());
    // The shown address has to fit a label inside a browser only 176 pixels wide.
    EXPECT_LE(link->fontMetrics().horizontalAdvance(text.toPlainText()), link->width());
    EXPECT_FALSE(link->toolTip().contains("hidden"));
    // Masking replaces just the value and stops at the next "&", so the parameter after the
    // password survives.
    EXPECT_TRUE(link->toolTip().contains("pwd=***&from=client-start"));
    emit link->linkActivated("#open");
    EXPECT_EQ(shell.urls, std::vector<std::string>{url});
}

TEST_F(ShellWindowsTest, AboutBoxShowsIconAndProductName) {
    std::unique_ptr<IAboutView> view = views.MakeAboutView();
    WhenModal<CAboutView>([](CAboutView& v) {
        EXPECT_EQ(v.windowTitle(), U("关于 ZQ"));
        EXPECT_EQ(v.ProductLabel()->text(), U("蓝鸽"));
        EXPECT_FALSE(v.IconLabel()->pixmap().isNull());
        // Ends the modal loop; without it DoModal() below would not return.
        v.accept();
    });
    EXPECT_EQ(CAboutDlg(*view).DoModal(), QDialog::Accepted);
}

}  // namespace
}  // namespace zq
