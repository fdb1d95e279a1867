/*
 * Sends synthetic mouse events to skin widgets and compares what their owners do, and renders a
 * dialog to compare colours. The scroll bar tests show that presses on the bar neither drag the
 * dialog around it nor reach its parent. The colouring test mixes pixel counts with palette
 * checks. The tool tip test sends moves to the owner window and reads the result from the tip.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include "support/manual_event_loop.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/skin_scroll_bar_view.h"
#include "frontends/qt/shell/skin_tool_tip_view.h"

namespace zq {
namespace {

// Takes pos in the widget's own coordinates and derives the global position from it at the time of
// the call. Here button is the one that caused the event and held is the state after it, so a
// press has its button in both, a release has Qt::NoButton in held, and a drag has it in held
// only. The event is handled before the function returns.
void Send(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// QRect's bottom() and right() are the last pixels inside, hence the <= in both loops: a top of 60
// and a height of 20 cover rows 60 to 79. The area must lie within the image, since nothing is
// clipped.
int Count(const QImage& image, const QRect& area, bool (*pick)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += pick(image.pixel(x, y));
    return n;
}

TEST(SkinScrollBarViewMend, PressesOnTheBarInsideTheCaptionBandDoNotMoveTheDialog) {
    test::CManualEventLoop loop;
    CSimpleSkinDialog dlg;
    // Lets the borders resize the dialog, so that the size check below means something for the
    // press at dialog x 1.
    dlg.Dlg().SetFixedSize(false);
    dlg.setGeometry(200, 150, 300, 240);
    auto* bar = new CSkinScrollBarView(loop, &dlg);
    bar->setGeometry(0, 8, 16, 200);  // at the left edge, its top inside the band [6, 28)
    bar->Bar().Create(1, nullptr);
    bar->Bar().SetRange(0, 99, 10, false);
    dlg.show();
    QApplication::processEvents();
    // Read after the events have run, so the comparison starts from the geometry the shown dialog
    // really has.
    const QPoint start = dlg.pos();
    const QSize size = dlg.size();
    // The up arrow (dialog y 13) and the left edge (dialog x 1), dragged well away.
    for (QPoint p : {QPoint(5, 5), QPoint(1, 100)}) {
        Send(bar, QEvent::MouseMove, Qt::NoButton, p, Qt::NoButton);
        Send(bar, QEvent::MouseButtonPress, Qt::LeftButton, p, Qt::LeftButton);
        // A dialog that took this drag would move or grow by up to (60, 50). The point is outside
        // the 16 pixel wide bar, but the event still goes to the bar because it is sent to it
        // directly.
        Send(bar, QEvent::MouseMove, Qt::NoButton, p + QPoint(60, 50), Qt::LeftButton);
        Send(bar, QEvent::MouseButtonRelease, Qt::LeftButton, p + QPoint(60, 50), Qt::NoButton);
        QApplication::processEvents();
        EXPECT_EQ(dlg.pos(), start);
        EXPECT_EQ(dlg.size(), size);
    }
}

// Records what reaches it from its children.
class CRecordingParent : public QWidget {
public:
    int presses = 0, releases = 0;

protected:
    // Qt passes a mouse event on to the parent when the child leaves it ignored, so these counters
    // rise only for events the child did not accept.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

TEST(SkinScrollBarViewMend, NoButtonReachesTheOwner) {
    test::CManualEventLoop loop;
    CRecordingParent owner;
    auto* bar = new CSkinScrollBarView(loop, &owner);
    bar->setGeometry(0, 0, 16, 100);
    bar->Bar().Create(1, nullptr);
    owner.show();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        Send(bar, QEvent::MouseButtonPress, b, QPoint(5, 50), b);
        Send(bar, QEvent::MouseButtonRelease, b, QPoint(5, 50), Qt::NoButton);
    }
    EXPECT_EQ(owner.presses, 0);
    EXPECT_EQ(owner.releases, 0);  // the right-button release is swallowed: no owner menu
}

// The two tests leave a gap for the background: the skin's orange (255, 108, 0) fails this one by
// its green and blue, and fails Dark by its red.
bool NearWhite(QRgb p) { return qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215; }
bool Dark(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

TEST(SkinControlColouring, DialogLabelsAndBoxesAreWhiteOnTheSkin) {
    CSimpleSkinDialog dlg;
    dlg.resize(300, 200);
    auto* label = new QLabel(QString::fromUtf8("好友资料 Profile"), &dlg);
    label->setGeometry(40, 60, 150, 20);
    auto* check = new QCheckBox(QString::fromUtf8("声音"), &dlg);
    check->setGeometry(40, 90, 150, 20);
    auto* edit = new QLineEdit(&dlg);
    edit->setGeometry(40, 120, 150, 20);
    // Taken before the dialog is shown, because showing is what colours the children.
    const QColor editText = edit->palette().color(QPalette::Text);
    dlg.show();
    QApplication::processEvents();
    // Added after the first show: coloured when it is first shown.
    auto* radio = new QRadioButton(QString::fromUtf8("上线"), &dlg);
    radio->setGeometry(40, 150, 150, 20);
    radio->show();
    QApplication::processEvents();

    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect text(40, 60, 150, 20);
    EXPECT_GT(Count(shot, text, NearWhite), 20);
    // A label left in a dark text colour would be caught here, even if something else in the area
    // were white.
    EXPECT_EQ(Count(shot, text, Dark), 0);
    // No background of its own: the skin's orange shows around the letters.
    EXPECT_EQ(shot.pixel(188, 62), qRgb(255, 108, 0));
    // Names the Active group, so the result does not depend on whether the test window has the
    // focus.
    for (QWidget* w : {static_cast<QWidget*>(check), static_cast<QWidget*>(radio)})
        EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    // Edits keep their own colours.
    EXPECT_EQ(edit->palette().color(QPalette::Text), editText);
}

TEST(SkinToolTipViewMend, RectangleToolsFollowTheWindowsMouseMoves) {
    QWidget owner;
    owner.resize(100, 100);
    owner.show();
    CSkinToolTip tools;
    tools.AddRectTool("tip", {10, 10, 50, 50}, 1);
    auto* tip = new CSkinToolTipView(&owner);
    tip->SetRectTools(&tools);
    // Without mouse tracking Qt delivers moves only while a button is held, and a plain hover
    // would never start a tip.
    EXPECT_TRUE(owner.hasMouseTracking());
    // Sent to the owner, not to the tip: (20, 20) is inside the rectangle and makes the tip
    // pending, and (80, 80) is outside it and cancels that.
    Send(&owner, QEvent::MouseMove, Qt::NoButton, QPoint(20, 20), Qt::NoButton);
    EXPECT_TRUE(tip->Pending());
    Send(&owner, QEvent::MouseMove, Qt::NoButton, QPoint(80, 80), Qt::NoButton);
    EXPECT_FALSE(tip->Pending());
}

}  // namespace
}  // namespace zq
