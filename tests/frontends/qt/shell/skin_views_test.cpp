/*
 * Drives the Qt views of the skin controls with real and synthetic input and compares both sides:
 * the widget, and the presenter or state object behind it. Buttons, message boxes, dialogs, edits
 * and scroll bars each get their own tests, with pixel checks where drawing matters. Modal boxes
 * are answered by a timer queued before they open. The last test covers the event loop adapter on
 * its own, with posts, timers and a watched socket.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/gbk_text.h"
#include "frontends/qt/shell/confirm_view.h"
#include "frontends/qt/shell/notice_view.h"
#include "frontends/qt/shell/qt_event_loop.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/scroll_area_target.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/skin_edit_view.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "frontends/qt/shell/skin_tool_tip_view.h"
#include "ui/shell/skin_text_button.h"

namespace zq {
namespace {

// The global position is worked out from where the widget is at the moment of the call, so the
// same local point means another screen point once the widget has moved.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Counts pixels whose three channels are each less than 40 away from the colour. For white, a
// channel of 216 still counts and one of 215 does not. Alpha is ignored.
int CountNear(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                 qAbs(qBlue(p) - qBlue(colour)) < 40;
        }
    return n;
}

TEST(SkinButtonView, DoubleClickGivesTwoClicks) {
    QWidget parent;
    auto* button = new CSkinButtonView(std::make_unique<CSkinTextButton>(), 1, &parent);
    button->setText(QString::fromUtf8("确认"));
    parent.show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // what the window system delivers for a double click
    const QPoint p(10, 10);
    // The second press of a double click arrives as a DblClick event in place of a press, so a
    // button that ignored it would report one click here.
    Send(button, QEvent::MouseButtonPress, Qt::LeftButton, p, Qt::LeftButton);
    Send(button, QEvent::MouseButtonRelease, Qt::LeftButton, p, Qt::NoButton);
    Send(button, QEvent::MouseButtonDblClick, Qt::LeftButton, p, Qt::LeftButton);
    Send(button, QEvent::MouseButtonRelease, Qt::LeftButton, p, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 2);
    // a single click after it is one click
    QTest::mouseClick(button, Qt::LeftButton, {}, p);
    EXPECT_EQ(clicks.count(), 3);
}

TEST(SkinButtonView, HoverFollowsThePointerAndTheTextButtonTakesItsPictureSize) {
    QWidget parent;
    auto presenter = std::make_unique<CSkinTextButton>();
    // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
    // object where it is, so the reference holds as long as the button lives.
    CSkinTextButton& text = *presenter;
    auto* button = new CSkinButtonView(std::move(presenter), 1, &parent);
    text.OnAttached(CQtSkinBitmaps::Instance());
    parent.show();
    int w = 0, h = 0;
    ASSERT_TRUE(CQtSkinBitmaps::Instance().BitmapSize(152, w, h));
    EXPECT_EQ(button->size(), QSize(w, h));
    Send(button, QEvent::MouseMove, Qt::NoButton, QPoint(5, 5), Qt::NoButton);
    EXPECT_TRUE(text.Hover());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(text.Hover());
    text.SetToolTip(Utf8ToGbk("发送"));
    // An assertion that stops the test, since the next line dereferences the pointer.
    ASSERT_NE(button->ToolTip(), nullptr);
    EXPECT_EQ(button->ToolTip()->Delays().initialMs, 10);
}

TEST(SkinFontView, SkinFaceMapsToTheInstalledCjkFont) {
    CSkinFont font;
    const QFont f = CQtSkinCanvas::FontFor(font);
    EXPECT_EQ(f.family(), "WenQuanYi Micro Hei");
    EXPECT_EQ(f.pixelSize(), 12);
    // family() on the font only repeats what was asked for. QFontInfo gives the font that was
    // really matched, so this line needs the font to be installed.
    EXPECT_EQ(QFontInfo(f).family(), "WenQuanYi Micro Hei");
    font.SetBold(true);
    EXPECT_EQ(CQtSkinCanvas::FontFor(font).weight(), QFont::Bold);
}

TEST(NoticeView, ShowsItsTextInTheTextArea) {
    // Builds a new view for each text, so nothing drawn for one call can show up in the next.
    const auto render = [](const std::string& text) {
        CNoticeView notice;
        notice.Dlg().SetText(text);
        notice.show();
        QApplication::processEvents();
        return notice.Snapshot();
    };
    CNoticeView probe;
    const SkinRect area = CNoticeDlg::TextRect(probe.ControlRect(CNoticeDlg::kTextAreaId));
    const QRect r(area.left, area.top, area.Width(), 14);
    const QImage empty = render("");
    const QImage shown = render(Utf8ToGbk("好友已满"));
    // Shows that the background has no near-white pixels in this strip, so those counted in the
    // next line come from the text.
    EXPECT_EQ(CountNear(empty, r, qRgb(255, 255, 255)), 0);
    EXPECT_GT(CountNear(shown, r, qRgb(255, 255, 255)), 20);
    EXPECT_EQ(probe.windowTitle(), QString());  // titled at its initialisation
    probe.InitDialog();
    EXPECT_EQ(probe.windowTitle(), QString::fromUtf8("提示"));
}

TEST(MessageBoxViews, ModalResultsComeFromTheirButtons) {
    CNoticeView notice;
    // Queued before Show, which returns only with the box's result; the timer fires once events
    // are processed inside it. Picking back() relies on the order of the child buttons.
    QTimer::singleShot(0, &notice, [&] { QTest::mouseClick(notice.findChildren<CSkinButtonView*>().back(), Qt::LeftButton); });
    EXPECT_EQ(notice.Dlg().Show(Utf8ToGbk("已发送")), 1);

    CConfirmView confirm;
    QTimer::singleShot(0, &confirm, [&] {
        // Looks the button up by its id, so the order of the children does not matter.
        for (auto* b : confirm.findChildren<CSkinButtonView*>())
            if (b->Id() == CConfirmDlg::kCancelId) QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(confirm.Dlg().Show(Utf8ToGbk("删除吗？")), 2);
    EXPECT_EQ(confirm.windowTitle(), QString::fromUtf8("确认"));

    CConfirmView closed;
    QTimer::singleShot(0, &closed, [&] { QTest::mouseClick(closed.Button(CSkinDialog::kCloseId), Qt::LeftButton); });
    // Closing by the caption button gives the same result as the cancel button, 2.
    EXPECT_EQ(closed.Dlg().Show("x"), 2);
}

TEST(SkinDialogView, CaptionBandMovesAndBordersResize) {
    CSimpleSkinDialog dlg;
    dlg.Dlg().SetFixedSize(false);
    dlg.Dlg().SetMinSize(200, 100);
    dlg.setGeometry(100, 100, 300, 200);
    dlg.show();
    QApplication::processEvents();
    ASSERT_NE(dlg.Button(CSkinDialog::kCloseId), nullptr);
    // The button sits 25 pixels left of the right border: 300 - 25 = 275. The same offset is
    // checked again after the resize.
    EXPECT_EQ(dlg.Button(CSkinDialog::kCloseId)->pos(), QPoint(275, 5));

    Send(&dlg, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 27), Qt::LeftButton);
    // With the dialog at (100, 100) the cursor goes from (250, 127) to (270, 137) on the screen,
    // so the dialog moves by (20, 10) to (120, 110). The release below is mapped from the new
    // place, which makes it a further screen point, and the position must still be (120, 110).
    Send(&dlg, QEvent::MouseMove, Qt::NoButton, QPoint(170, 37), Qt::LeftButton);
    Send(&dlg, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(170, 37), Qt::NoButton);
    EXPECT_EQ(dlg.pos(), QPoint(120, 110));
    EXPECT_EQ(dlg.size(), QSize(300, 200));

    const QPoint edge(298, 100);
    Send(&dlg, QEvent::MouseMove, Qt::NoButton, edge, Qt::NoButton);
    EXPECT_EQ(dlg.cursor().shape(), Qt::SizeHorCursor);
    Send(&dlg, QEvent::MouseButtonPress, Qt::LeftButton, edge, Qt::LeftButton);
    Send(&dlg, QEvent::MouseMove, Qt::NoButton, edge + QPoint(40, 0), Qt::LeftButton);
    Send(&dlg, QEvent::MouseButtonRelease, Qt::LeftButton, edge + QPoint(40, 0), Qt::NoButton);
    // The cursor ends at x 338 in the dialog, and 338 + 3 = 341 is the new width.
    EXPECT_EQ(dlg.width(), 300 + 40 + 3 - 2);  // right = cursor + 3
    EXPECT_EQ(dlg.Button(CSkinDialog::kCloseId)->pos(), QPoint(dlg.width() - 25, 5));
}

TEST(SkinDialogView, LayeredCornersAreCutAndSquareCornersStay) {
    for (bool layered : {true, false}) {
        SCOPED_TRACE(layered);
        CSimpleSkinDialog dlg(nullptr, layered);
        dlg.resize(300, 200);
        dlg.show();
        QApplication::processEvents();
        const QImage image = dlg.Snapshot();
        for (QPoint corner : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), layered ? 0 : 255) << corner.x() << "," << corner.y();
        EXPECT_EQ(qAlpha(image.pixel(150, 100)), 255);
        // Qt returns an empty region for a widget without a mask, so only the layered dialog may
        // have one.
        EXPECT_EQ(dlg.mask().isEmpty(), !layered);
    }
}

TEST(SkinEditView, ReadOnlyTypingAndTheRightButton) {
    CSkinEditView edit;
    edit.show();
    QTest::keyClicks(&edit, "ab");
    EXPECT_EQ(edit.toPlainText(), "ab");
    // The lock applies to later input and leaves the text as it is: "cd" and the Backspace both
    // have to be refused.
    edit.Edit().SetReadOnlyTyping(true);
    QTest::keyClicks(&edit, "cd");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.toPlainText(), "ab");
    QSignalSpy right(&edit, &CSkinEditView::RightButtonReleased);
    // Clicks go to the viewport, because that is the widget which receives the mouse in a scroll
    // area.
    QTest::mouseClick(edit.viewport(), Qt::RightButton);
    EXPECT_EQ(right.count(), 1);
    // The flag outlives the release of the right button, and the next left click clears it.
    EXPECT_TRUE(edit.Edit().RightButton());
    QTest::mouseClick(edit.viewport(), Qt::LeftButton);
    EXPECT_FALSE(edit.Edit().RightButton());
}

TEST(SkinEditView, LockedTypingAlsoRefusesTheEditingShortcuts) {
    CSkinEditView edit;
    edit.setPlainText("account");
    edit.show();
    edit.Edit().SetReadOnlyTyping(true);
    QApplication::clipboard()->setText("pasted");
    // With the whole text selected, a cut or paste that slipped through would replace or remove
    // "account" and be seen at once.
    edit.selectAll();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case c : {Case{Qt::Key_V, Qt::ControlModifier}, Case{Qt::Key_X, Qt::ControlModifier},
                         Case{Qt::Key_Insert, Qt::ShiftModifier}, Case{Qt::Key_Delete, Qt::ShiftModifier},
                         Case{Qt::Key_Backspace, Qt::ControlModifier}, Case{Qt::Key_Return, Qt::ControlModifier},
                         Case{Qt::Key_Z, Qt::ControlModifier}}) {
        // Names the key combination in the output, since the cases share one check.
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        QTest::keyClick(&edit, c.key, c.modifiers);
        EXPECT_EQ(edit.toPlainText().toStdString(), "account");
    }
    // copying changes nothing and still works
    QApplication::clipboard()->clear();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    // The clipboard was emptied before the copy, so this text cannot be left over from the
    // "pasted" set earlier.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "account");
}

TEST(SkinScrollBarView, DrivesTheScrollStateOfItsTarget) {
    CQtEventLoop loop;
    QListWidget list;
    for (int i = 0; i < 100; ++i) list.addItem(QString("row %1").arg(i));
    list.resize(150, 200);
    // Declared after the list and the loop, so it is destroyed first, while both still exist.
    CScrollAreaTarget target(&list, loop);
    list.show();
    QApplication::processEvents();
    CSkinScrollBarView* bar = target.BarView();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(150 - 16, 0, 16, 200));
    QScrollBar* native = list.verticalScrollBar();
    ASSERT_GT(native->maximum(), 10);
    // The bar counts to the last row, the native one to the last top position. With 100 rows and a
    // page of 10, a native maximum of 90 gives 90 + 10 - 1 = 99.
    EXPECT_EQ(bar->Bar().Max(), native->maximum() + native->pageStep() - 1);

    // down arrow: one line, and the repeat timer runs until the release
    Send(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 195), Qt::LeftButton);
    // The first line is scrolled by the press itself, before events are processed and a repeat
    // could fire.
    EXPECT_EQ(native->value(), 1);
    EXPECT_TRUE(loop.HasTimer(&bar->Bar(), CSkinScrollBar::kTimerId));
    Send(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 195), Qt::NoButton);
    EXPECT_FALSE(loop.HasTimer(&bar->Bar(), CSkinScrollBar::kTimerId));

    // page down below the thumb
    const int before = native->value();
    Send(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 150), Qt::LeftButton);
    Send(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, 150), Qt::NoButton);
    EXPECT_EQ(native->value(), before + native->pageStep());
    EXPECT_EQ(bar->Bar().Pos(), native->value());

    // the thumb dragged far beyond the bottom ends at the last position
    const int top = bar->Bar().ThumbTop();
    // Two pixels below the thumb's top edge, so the press takes hold of the thumb and does not
    // page.
    Send(bar, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, top + 2), Qt::LeftButton);
    Send(bar, QEvent::MouseMove, Qt::NoButton, QPoint(5, 5000), Qt::LeftButton);
    EXPECT_EQ(native->value(), native->maximum());
    // Still the same drag: the position follows the pointer and is held at 0 above the track, as
    // it was held at the maximum below it.
    Send(bar, QEvent::MouseMove, Qt::NoButton, QPoint(5, -5000), Qt::LeftButton);
    EXPECT_EQ(native->value(), 0);
    Send(bar, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(5, -5000), Qt::NoButton);
    EXPECT_FALSE(bar->Bar().Pressed());

    // nothing to scroll: the bar hides
    while (list.count() > 2) delete list.takeItem(0);
    // The list lays out its rows again when events are processed, and the bar hides only after
    // that.
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST(SkinScrollBarView, RightClickOpensNoMenuOfItsOwner) {
    class CMenuOwner : public QWidget {
    public:
        int menus = 0;

    protected:
        void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
    };
    CQtEventLoop loop;
    CMenuOwner owner;
    // A child on the stack has to be declared after its parent: it is then destroyed first and
    // leaves the parent's list, so the parent does not delete it again.
    CSkinScrollBarView bar(loop, &owner);
    bar.resize(16, 100);
    owner.show();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 50), bar.mapToGlobal(QPoint(5, 50)));
    // Qt offers a context menu event to the parent when the child ignores it, so the bar must
    // accept it even though it shows no menu.
    QApplication::sendEvent(&bar, &menu);
    EXPECT_EQ(owner.menus, 0);
}

TEST(QtEventLoop, PostsRunQueuedAndFdWatchesReport) {
    CQtEventLoop loop;
    int ran = 0;
    loop.Post([&] { ++ran; });
    // A post must not run inside the call to Post. It waits for the next turn of the loop.
    EXPECT_EQ(ran, 0);
    QApplication::processEvents();
    EXPECT_EQ(ran, 1);

    int owner = 0;
    loop.SetTimer(&owner, 5, 1000, [] {});
    // A timer is found by its owner's address together with its id, and both are needed again to
    // kill it.
    EXPECT_TRUE(loop.HasTimer(&owner, 5));
    loop.KillTimer(&owner, 5);
    EXPECT_FALSE(loop.HasTimer(&owner, 5));

    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    bool readable = false;
    loop.WatchFd(fds[0], true, false, [&](bool r, bool) { readable = r; });
    // The two sockets are connected, so a byte written to one end makes the other readable.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    // Limited to 100 turns, so a watch that never reports fails the check below and does not hang
    // the test.
    for (int i = 0; i < 100 && !readable; ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(readable);
    // Stops the watch before the descriptor is closed, as the system may give the same number to
    // the next one opened.
    loop.UnwatchFd(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace zq
