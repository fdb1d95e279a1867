// Before any Qt header: the core uses Qt's keywords as plain names.
#include "support/logged_in_client.h"
#include "support/main_dlg_ports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <sstream>

#include "platform/gbk_text.h"
#include "ui/shell/main_links.h"
#include "frontends/qt/shell/main_window_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"

namespace zq {
namespace {

constexpr QRgb kYellow = qRgb(255, 255, 0);

int CountColour(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

// The window as the presenter paints it for a caption: what the screen must show.
QImage Expected(CSkinDialog& skin, const QSize& size, int advertTop, const MainCaption& caption) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    CQtSkinCanvas canvas(painter);
    CMainWindowLayout::Paint(canvas, skin, {0, 0, size.width(), size.height()}, advertTop, caption);
    return image;
}

QImage Region(const QImage& image, const QRect& r) { return image.copy(r).convertToFormat(QImage::Format_RGB32); }

// Answers the next pop-up menu from the keyboard: `downs` presses of the down key, then return.
void ChooseInNextMenu(int downs) {
    QTimer::singleShot(50, [downs] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) return;
        for (int i = 0; i < downs; ++i) QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
}

// The window on a core that never logs in (no server, no hall answering).
class MainWindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.Attach(&dlg);
        view.SetTreeWidget(tree);
        view.SetAdvertWidget(advert, [this](const std::string& url) { navigated.push_back(url); });
        std::ostringstream quiet;
        std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
        dlg.OnInitDialog();
        std::cout.rdbuf(old);
        view.InitDialog();
        view.show();
    }
    void TearDown() override { dlg.OnDestroy(); }

    void PressAt(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(view.mapToGlobal(p)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(view.mapToGlobal(p)), button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &release);
    }

    test::CTempFolder folder;
    test::CScopedEnv programFolder{"ZQ_PROGRAM_FOLDER", folder.Path()};
    test::CScopedEnv configHome{"XDG_CONFIG_HOME", folder.Path()};
    test::CScopedEnv runtimeDir{"ZQ_RUNTIME_DIR", folder.Path()};
    test::CMainDlgPorts ports;
    CMainWindowView view;
    CMainDlg dlg{CMainDlg::Ports{ports.loop, ports.notices, view, ports.streams, ports.datagrams, ports.dialogs,
                                 ports.shell, ports.tray, ports.hotKeys, ports.sound,
                                 {ports.treeView, ports.chatViews, ports.requestViews, ports.shellViews}}};
    QWidget* tree = new QWidget;
    QWidget* advert = new QWidget;
    std::vector<std::string> navigated;
};

TEST_F(MainWindowViewTest, ControlsSitWhereTheTemplateAndTheLayoutPutThem) {
    EXPECT_EQ(view.size(), QSize(192, 422));
    EXPECT_EQ(tree->geometry(), QRect(8, 90, 176, 212));
    EXPECT_EQ(advert->geometry(), QRect(10, 327, 176, 60));
    const int lefts[] = {6, 38, 67, 95, 125, 155};
    for (int id = 1002; id <= 1007; ++id) {
        SCOPED_TRACE(id);
        CSkinButtonView* link = view.LinkButton(id);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->geometry(), QRect(lefts[id - 1002], 391, 26, 24));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    ASSERT_NE(view.LinkButton(1022), nullptr);
    EXPECT_EQ(view.LinkButton(1022)->geometry(), QRect(53, 48, 40, 16));
    EXPECT_NE(view.LinkButton(1022)->cursor().shape(), Qt::PointingHandCursor);
    // The skinned base's own buttons: close and minimise.
    EXPECT_NE(view.Button(CSkinDialog::kCloseId), nullptr);
    EXPECT_NE(view.Button(CSkinDialog::kMinimiseId), nullptr);

    // A size change lays everything out again.
    view.resize(300, 600);
    EXPECT_EQ(tree->geometry(), QRect(8, 90, 284, 390));
    EXPECT_EQ(advert->geometry(), QRect(64, 505, 176, 60));
    EXPECT_EQ(view.LinkButton(1002)->geometry(), QRect(60, 569, 26, 24));
    EXPECT_EQ(view.LinkButton(1007)->geometry(), QRect(209, 569, 26, 24));
}

TEST_F(MainWindowViewTest, ButtonsFaceAndCloseReachTheCore) {
    QTest::mouseClick(view.LinkButton(1004), Qt::LeftButton);
    ASSERT_EQ(ports.shell.urls.size(), 1u);
    EXPECT_EQ(ports.shell.urls[0], CMainLinks::UrlFor(1004));

    // The face opens the settings window; beside it nothing happens.
    PressAt({45, 40});
    EXPECT_EQ(dlg.SettingsWindow(), nullptr);
    PressAt({20, 40});
    CSettingsDlg* settings = dlg.SettingsWindow();
    EXPECT_NE(settings, nullptr);
    PressAt({39, 62});  // a second click brings the same window forward
    EXPECT_EQ(dlg.SettingsWindow(), settings);
    EXPECT_EQ(ports.shellViews.settingsViews.size(), 1u);

    // Timer 2 navigates the advertisement panel to its page.
    ports.loop.Advance(5);
    EXPECT_EQ(navigated, (std::vector<std::string>{CMainLinks::AdvertUrl()}));

    // The close button hides the window; the client keeps running.
    QTest::mouseClick(view.Button(CSkinDialog::kCloseId), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_FALSE(dlg.Destroyed());
}

TEST_F(MainWindowViewTest, TrayMenuCommandsReachTheCore) {
    view.hide();
    ASSERT_TRUE(dlg.Tray().Enabled());
    // "Marlo游戏", "我的收件箱", "设置", "我的状态", then "打开蓝鸽".
    ChooseInNextMenu(5);
    dlg.Tray().OnTrayNotification(136, TrayMouse::kRightButtonUp);
    EXPECT_TRUE(view.isVisible());
    // The inbox opens the mail service's login page.
    ChooseInNextMenu(2);
    dlg.Tray().OnTrayNotification(136, TrayMouse::kRightButtonUp);
    EXPECT_EQ(ports.shell.urls, (std::vector<std::string>{CMainLinks::UrlFor(32779)}));

    // The system menu opens from the caption band; its one item is the about box.
    ChooseInNextMenu(1);
    PressAt({100, 15}, Qt::RightButton);
    EXPECT_EQ(ports.shellViews.aboutRuns, 1);
    PressAt({100, 40}, Qt::RightButton);  // below the band: no menu
    EXPECT_EQ(ports.shellViews.aboutRuns, 1);
}

TEST_F(MainWindowViewTest, BeforeTheLoginTheCaptionShowsLoggingIn) {
    const QImage shown = view.grab().toImage();
    const MainCaption caption{false, 0, Utf8ToGbk("登录中")};
    const QImage expected = Expected(dlg.Skin(), view.size(), 327, caption);
    const QRect area(0, 28, 192, 20);  // face and state line, below the caption band and above the state button
    if (qEnvironmentVariableIsSet("ZQ_TEST_SNAPSHOTS")) shown.save(qEnvironmentVariable("ZQ_TEST_SNAPSHOTS") + "/main_window.png");
    EXPECT_EQ(Region(shown, area), Region(expected, area));
    // Yellow text at (70, 37), nothing yellow to its left.
    EXPECT_GT(CountColour(shown, QRect(70, 37, 40, 14), kYellow), 20);
    EXPECT_EQ(CountColour(shown, QRect(41, 30, 28, 30), kYellow), 0);
}

// The window on a logged-in core: the state line follows the own state.
class MainWindowLoggedInTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.UseWindow(view);
        LoginReply reply;
        reply.m_nickname = Utf8ToGbk("爱丽丝");
        reply.m_faceIndex = 3;
        client.Login(reply);
        view.Attach(&client.Dlg());
        view.InitDialog();
        view.show();
    }
    void TearDown() override { view.Attach(nullptr); }

    test::CLoggedInClient client;
    CMainWindowView view;
};

TEST_F(MainWindowLoggedInTest, StateLineFollowsTheOwnState) {
    const QRect area(0, 28, 192, 20);
    auto expect = [&](const char* text) {
        const QImage expected = Expected(client.Dlg().Skin(), view.size(), 327, {true, 3, Utf8ToGbk(text)});
        return Region(expected, area);
    };
    QImage shown = view.grab().toImage();
    if (qEnvironmentVariableIsSet("ZQ_TEST_SNAPSHOTS")) shown.save(qEnvironmentVariable("ZQ_TEST_SNAPSHOTS") + "/main_window_online.png");
    EXPECT_EQ(Region(shown, area), expect("爱丽丝（在线）"));
    EXPECT_GT(CountColour(shown, QRect(53, 32, 100, 14), kYellow), 20);
    EXPECT_EQ(view.CaptionShown(), QStringLiteral("爱丽丝（在线）"));

    // The state button's menu: "上线", then "离线".
    ChooseInNextMenu(2);
    QTest::mouseClick(view.LinkButton(1022), Qt::LeftButton);
    EXPECT_EQ(client.Dlg().OwnOnline(), 0);
    client.Pump();
    shown = view.grab().toImage();
    EXPECT_EQ(Region(shown, area), expect("爱丽丝（离线）"));
    EXPECT_NE(Region(shown, area), expect("爱丽丝（在线）"));
}

}  // namespace
}  // namespace zq
