/*
 * Drives the picture, colour and font pickers through shown windows and checks the chosen values,
 * the geometry and some painted pixels. The pickers are run by blocking calls, so a test first
 * queues its actions with WhenRunning and then makes the call. The queued lambda finds the open
 * popup or dialog, clicks or types in it and has to close it for the call to return; only then is
 * the result checked. Host gives them a window to open from and to be clicked on outside the
 * popup.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "frontends/qt/messaging/colour_combo_view.h"
#include "frontends/qt/messaging/colour_popup_view.h"
#include "frontends/qt/messaging/font_dlg_view.h"
#include "frontends/qt/messaging/pic_popup_view.h"
#include "frontends/qt/shell/skin_button_view.h"

namespace zq::test {
namespace {

// A chat-like window with an emoticon button somewhere in the middle of the screen.
struct Host {
    // Declared before button because members are built in this order and the button needs a
    // finished parent; the window deletes the button with itself.
    QWidget window;
    QPushButton* button;
    Host() : button(new QPushButton("face", &window)) {
        window.setGeometry(300, 300, 400, 300);
        button->setGeometry(200, 100, 26, 24);
        window.show();
        // EXPECT, as the ASSERT macros return from the function and so cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

std::vector<QImage> Pictures(int n) {
    std::vector<QImage> pictures;
    for (int i = 0; i < n; ++i) {
        QImage image(24, 24, QImage::Format_ARGB32);
        // Plain hues 7 degrees apart, so that neighbours can be told apart in a screenshot;
        // picture 52 wraps round to 364 % 360 = 4.
        image.fill(QColor::fromHsv(i * 7 % 360, 200, 200));
        pictures.push_back(image);
    }
    return pictures;
}

// Runs `act` once the event loop of a modal call is running.
void WhenRunning(std::function<void()> act) { QTimer::singleShot(0, qApp, std::move(act)); }

// A click that goes through the window system, as a real one does (popups see it wherever it lands).
void SystemClick(QWidget* widget, QPoint pos) {
    QWindow* window = widget->window()->windowHandle();
    const QPoint at = window->mapFromGlobal(widget->mapToGlobal(pos));
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
}

TEST(PicPopupView, OutsideClickDismissesAndACellClickChooses) {
    Host host;
    const auto pictures = Pictures(60);
    std::vector<QString> tips;
    for (int i = 0; i < 60; ++i) tips.push_back(QString("tip %1").arg(i));

    // A result of -1 alone would not prove that the popup ever opened.
    bool sawPopup = false;
    WhenRunning([&] {
        auto* popup = qobject_cast<CPicPopupView*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        sawPopup = true;
        const QPoint buttonAt = host.button->mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(popup->geometry().topLeft(), QPoint(buttonAt.x() - 150, buttonAt.y()));
        // 60 pictures in rows of 10: 10 * 36 + 2 = 362 wide and 6 * 36 + 2 = 218 high.
        EXPECT_EQ(popup->size(), QSize(362, 218));
        SystemClick(&host.window, QPoint(10, 280));  // on the chat window, outside the picker
    });
    EXPECT_EQ(RunPicPopup(host.button, pictures, tips), -1);
    EXPECT_TRUE(sawPopup);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    WhenRunning([&] {
        auto* popup = qobject_cast<CPicPopupView*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // The middle of a 36-pixel cell, past the 1-pixel border; the index is 2 * 10 + 3 = 23.
        SystemClick(popup, QPoint(1 + 36 * 3 + 18, 1 + 36 * 2 + 18));  // row 2, column 3
    });
    EXPECT_EQ(RunPicPopup(host.button, pictures, tips), 23);

    WhenRunning([&] {
        auto* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // With nothing hovered the first key lands on picture 0; Down adds a row of 10, and Return
        // chooses picture 10.
        QTest::keyClick(popup, Qt::Key_Right);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    EXPECT_EQ(RunPicPopup(host.button, pictures, tips), 10);

    WhenRunning([&] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    EXPECT_EQ(RunPicPopup(host.button, pictures, tips), -1);
    EXPECT_TRUE(host.window.isEnabled());
}

TEST(PicPopupView, PaintsPicturesBarsAndTheHoverFrame) {
    Host host;
    const auto pictures = Pictures(100);
    WhenRunning([&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Right);  // hovers picture 0
        const QImage shot = popup->grab().toImage();
        if (qEnvironmentVariableIsSet("ZQ_PICKER_SHOTS")) shot.save("/tmp/zq-pic-popup.png");
        // Cell 0 now starts at y 21 instead of 1, below a bar; 294 is 2 + 7 * 36 + 40, which fits
        // seven rows and 20 pixels at each end.
        EXPECT_EQ(shot.size(), QSize(362, 294));
        EXPECT_EQ(shot.pixelColor(2, 22), QColor(0, 0, 255)) << "hover frame one pixel inside cell 0";
        EXPECT_EQ(shot.pixelColor(1 + 18, 21 + 18), pictures[0].pixelColor(12, 12)) << "picture centred in its cell";
        EXPECT_EQ(shot.pixelColor(1, 21), QColor(240, 240, 240)) << "grid line";
        EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 255, 255));
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    EXPECT_EQ(RunPicPopup(host.button, pictures, {}), -1);
}

TEST(PicPopupView, WithNoPicturesAnyClickDismisses) {
    Host host;
    WhenRunning([&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Inside the popup, yet there is no cell to hit, so the result is the same as for a click
        // outside.
        SystemClick(popup, QPoint(5, 5));
    });
    EXPECT_EQ(RunPicPopup(host.button, {}, {}), -1);
}

CFontDlgView* ActiveFontDlg() { return qobject_cast<CFontDlgView*>(QApplication::activeModalWidget()); }

TEST(FontDlgView, SizeAndColourComeBackOnConfirm) {
    Host host;
    // Both are passed in to set the first selection and carry the choice back; 180 is list entry 0
    // and 240 is entry 1.
    int height = 180;
    SkinRgb colour{255, 0, 0};
    WhenRunning([&] {
        CFontDlgView* dlg = ActiveFontDlg();
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->SizeList()->count(), 2);
        EXPECT_EQ(dlg->SizeList()->itemText(0), QString::fromUtf8("小"));
        EXPECT_EQ(dlg->SizeList()->itemText(1), QString::fromUtf8("大"));
        EXPECT_EQ(dlg->SizeList()->currentIndex(), 0);
        EXPECT_EQ(dlg->ColourBox()->height(), dlg->SizeList()->height());
        dlg->SizeList()->setCurrentIndex(1);
        QTest::mouseClick(dlg->ColourBox(), Qt::LeftButton);
        // The click returns while the colour popup is open, unlike the call that runs the picture
        // picker, so wait for the popup before using its pointer.
        QTRY_VERIFY(dlg->OpenPopup() != nullptr);
        CColourPopupView* popup = dlg->OpenPopup();
        const QPoint box = dlg->ColourBox()->mapToGlobal(QPoint(0, dlg->ColourBox()->height()));
        EXPECT_EQ(popup->geometry().topLeft(), box);
        EXPECT_EQ(popup->Presenter().ChosenIndex(), 16) << "red is in the table";
        QTest::keyClick(popup, Qt::Key_Right);  // nothing hovered: black
        // From black in cell 0 on to cell 1; the popup opens with nothing hovered although red is
        // the chosen colour.
        QTest::keyClick(popup, Qt::Key_Right);
        const QImage shot = popup->grab().toImage();
        if (qEnvironmentVariableIsSet("ZQ_PICKER_SHOTS")) {
            shot.save("/tmp/zq-colour-popup.png");
            dlg->grab().save("/tmp/zq-font-dlg.png");
        }
        EXPECT_EQ(shot.size(), QSize(148, 94));
        EXPECT_EQ(shot.pixelColor(0, 0), QColor(0, 255, 255)) << "frame around the popup";
        EXPECT_EQ(shot.pixelColor(2 + 18, 2), QColor(0, 255, 255)) << "hovered cell 1 framed";
        EXPECT_EQ(shot.pixelColor(2 + 18 + 9, 2 + 9), QColor(165, 42, 0)) << "its swatch";
        EXPECT_EQ(shot.pixelColor(2 + 36, 2), QColor(255, 255, 255)) << "cell 2 not framed";
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(dlg->OpenPopup() == nullptr);
        // Red is in the low byte: 0xA5 = 165, 0x2A = 42, blue 0.
        EXPECT_EQ(dlg->Dlg().ColourBox().GetItemData(0), 0x002AA5u) << "165,42,0";
        // Found by its id rather than its caption; the click ends the dialog and lets RunFontDlg
        // return true.
        for (CSkinButtonView* b : dlg->findChildren<CSkinButtonView*>())
            if (b->Id() == CFontDlg::kOk) b->click();  // "确认"
    });
    EXPECT_TRUE(RunFontDlg(&host.window, height, colour));
    EXPECT_EQ(height, 240);
    EXPECT_EQ(colour, (SkinRgb{165, 42, 0}));
}

TEST(FontDlgView, OutsideClickOrCancelChangesNothing) {
    Host host;
    int height = 240;
    SkinRgb colour{1, 2, 3};
    WhenRunning([&] {
        CFontDlgView* dlg = ActiveFontDlg();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->SizeList()->currentIndex(), 1);
        QTest::mouseClick(dlg->ColourBox(), Qt::LeftButton);
        QTRY_VERIFY(dlg->OpenPopup() != nullptr);
        CColourPopupView* popup = dlg->OpenPopup();
        // 1,2,3 is not in the table, so no cell counts as chosen.
        EXPECT_EQ(popup->Presenter().ChosenIndex(), -1);
        QTest::keyClick(popup, Qt::Key_Down);         // hovers black
        SystemClick(&host.window, QPoint(390, 290));  // outside the popup
        QTRY_VERIFY(dlg->OpenPopup() == nullptr);
        // Hovering black did not choose it: the box still holds 1,2,3, with red lowest.
        EXPECT_EQ(dlg->Dlg().ColourBox().GetItemData(0), 0x030201u);
        // A colour chosen and then the dialog cancelled.
        QTest::mouseClick(dlg->ColourBox(), Qt::LeftButton);
        QTRY_VERIFY(dlg->OpenPopup() != nullptr);
        QTest::keyClick(dlg->OpenPopup(), Qt::Key_Down);
        QTest::keyClick(dlg->OpenPopup(), Qt::Key_Space);
        QTRY_VERIFY(dlg->OpenPopup() == nullptr);
        EXPECT_EQ(dlg->Dlg().ColourBox().GetItemData(0), 0u);
        // The dialog's own box already holds black here, so the unchanged variables below show
        // that a cancelled dialog does not write them.
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(RunFontDlg(&host.window, height, colour));
    EXPECT_EQ(height, 240);
    EXPECT_EQ(colour, (SkinRgb{1, 2, 3}));
}

}  // namespace
}  // namespace zq::test
