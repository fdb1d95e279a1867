/*
 * Puts the popup presenter into a Qt popup window. Qt events become presenter calls, and the
 * presenter answers through the view interface to place, repaint or end the window. Capture is a
 * mere flag here, as a Qt popup receives the application's mouse input anyway. Mouse moves feed
 * both the presenter and the tool tip.
 */
#include "frontends/qt/messaging/colour_popup_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_tool_tip_view.h"

namespace zq {

namespace {

// Return and the keypad's Enter count as one key. Unlisted keys still reach the presenter, as
// kKeyOther.
CColourPopup::Key KeyOf(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            return CColourPopup::kKeyLeft;
        case Qt::Key_Right:
            return CColourPopup::kKeyRight;
        case Qt::Key_Up:
            return CColourPopup::kKeyUp;
        case Qt::Key_Down:
            return CColourPopup::kKeyDown;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return CColourPopup::kKeyEnter;
        case Qt::Key_Space:
            return CColourPopup::kKeySpace;
        case Qt::Key_Escape:
            return CColourPopup::kKeyEscape;
        default:
            return CColourPopup::kKeyOther;
    }
}

SkinRgb RgbOf(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

}  // namespace

CColourPopupView::CColourPopupView(QWidget* parent, IColourNoticeSink* sink)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_presenter(*this, sink) {
    // Without tracking, moves would arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_toolTip = new CSkinToolTipView(this);
    // With this as context object, the connection ends with the popup, so the lambda cannot run on
    // a deleted view.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) m_presenter.OnActivateApp(false);
    });
}

SkinRect CColourPopupView::ScreenRect() const {
    // The window's top left corner picks the screen; failing that the parent's screen, then the
    // primary one. With no screen at all the result is a square of 1048576 pixels from 0,0.
    QScreen* s = QGuiApplication::screenAt(geometry().topLeft());
    if (!s) s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!s) return {0, 0, 1 << 20, 1 << 20};
    const QRect g = s->geometry();
    // Exclusive edges: a screen at x 1920 that is 1920 wide ends at 3840.
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

int CColourPopupView::EdgeWidth() const { return 2; }  // the classic 3-D edge

void CColourPopupView::MoveWindow(const SkinRect& r) {
    setGeometry(r.left, r.top, r.Width(), r.Height());
    // The first placement also opens the window and takes the focus, which the keyboard handling
    // needs; later calls just move it.
    if (!isVisible()) {
        show();
        setFocus(Qt::PopupFocusReason);
    }
}

void CColourPopupView::ToolsChanged() { m_toolTip->SetRectTools(&m_presenter.ToolTip()); }

void CColourPopupView::DestroyPopup() {
    m_toolTip->RelayLeave();
    hide();
    // The presenter is a member of this widget and may be the caller, so an immediate delete would
    // destroy it while its method still runs. Deletion waits for the event loop.
    deleteLater();
}

bool CColourPopupView::event(QEvent* e) {
    // Runs ahead of the specific handlers below, for whatever event arrives, paints included.
    m_presenter.OnPreTranslate();
    return QWidget::event(e);
}

void CColourPopupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    CColourPopup::SystemColours colours;
    colours.buttonFace = RgbOf(palette().color(QPalette::Button));
    colours.buttonShadow = RgbOf(palette().color(QPalette::Dark));
    m_presenter.Paint(canvas, colours);
}

void CColourPopupView::mousePressEvent(QMouseEvent* event) {
    event->accept();  // the release decides; a Qt popup would close on an outside press
}

void CColourPopupView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    m_presenter.OnMouseMove(p.x(), p.y());
    m_toolTip->RelayMouseMove(p);
}

void CColourPopupView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Screen coordinates, unlike the window coordinates passed for moves, so a release outside the
    // popup has a plain position too.
    const QPoint g = event->globalPosition().toPoint();
    m_presenter.OnLButtonUp(g.x(), g.y());
}

void CColourPopupView::keyPressEvent(QKeyEvent* event) {
    // A false result means the presenter left the key alone, and QWidget gets it.
    if (!m_presenter.OnKeyDown(KeyOf(event->key()))) QWidget::keyPressEvent(event);
}

void CColourPopupView::focusOutEvent(QFocusEvent* event) {
    m_presenter.OnKillFocus();
    QWidget::focusOutEvent(event);
}

void CColourPopupView::closeEvent(QCloseEvent* event) {
    // Closed by Qt itself (the application deactivated): a cancel, as the popup's own end would be.
    if (!m_presenter.Ended()) m_presenter.OnActivateApp(false);
    QWidget::closeEvent(event);
}

}  // namespace zq
