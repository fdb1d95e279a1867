/*
 * Feeds Qt's mouse, focus and paint events to a CSkinButton presenter and lets it draw the button.
 * QAbstractButton still keeps the pressed state and emits the clicks, so most handlers call both.
 * The presenter may be owned or live elsewhere and can vanish first, hence the null tests.
 */
#include "frontends/qt/shell/skin_button_view.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_tool_tip_view.h"

namespace zq {

CSkinButtonView::CSkinButtonView(CSkinButton& presenter, int id, QWidget* parent)
    : QAbstractButton(parent), m_presenter(&presenter), m_id(id) {
    Init();
}

CSkinButtonView::CSkinButtonView(std::unique_ptr<CSkinButton> presenter, int id, QWidget* parent)
    : QAbstractButton(parent), m_owned(std::move(presenter)), m_presenter(m_owned.get()), m_id(id) {
    Init();
}

CSkinButtonView::~CSkinButtonView() {
    // Runs before m_owned is destroyed, so neither kind of presenter is left attached to a view
    // that is gone.
    if (m_presenter) m_presenter->Attach(nullptr);
}

void CSkinButtonView::Init() {
    // Without tracking, Qt sends moves only while a button is held, and the presenter would miss a
    // plain hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_presenter->Attach(this);
}

void CSkinButtonView::Resize(int width, int height) {
    setFixedSize(width, height);
    updateGeometry();
}

void CSkinButtonView::SetToolTip(const std::string& gbk, const ToolTipDelays& delays) {
    // The tip is made on first use as a child of the button, and later calls reuse it.
    if (!m_toolTip) m_toolTip = new CSkinToolTipView(this);
    m_toolTip->SetWholeWindowTool(gbk, delays);
}

std::string CSkinButtonView::WindowText() const { return CQtSkinCanvas::ToGbk(text()); }

void CSkinButtonView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    if (m_presenter) m_presenter->Draw(canvas, {0, 0, width(), height()}, {isDown(), !isEnabled()});
}

void CSkinButtonView::mouseMoveEvent(QMouseEvent* event) {
    if (m_toolTip) m_toolTip->RelayMouseMove(event->position().toPoint());
    if (m_presenter) m_presenter->OnMouseMove(event->buttons() & Qt::LeftButton, rect().contains(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinButtonView::mousePressEvent(QMouseEvent* event) {
    if (m_presenter && event->button() == Qt::LeftButton) m_presenter->OnLButtonDown();
    QAbstractButton::mousePressEvent(event);
}

void CSkinButtonView::mouseDoubleClickEvent(QMouseEvent* event) {
    // As the platform does for owner-drawn buttons, the second press of a double click is not a
    // click of its own; the presenter gives it back at the release.
    if (m_presenter && event->button() == Qt::LeftButton) {
        // The base class would treat this as another press. Since it never sees it, isDown() stays
        // false and its release handler emits no clicked().
        m_presenter->OnLButtonDblClk();
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CSkinButtonView::mouseReleaseEvent(QMouseEvent* event) {
    // The base goes first, so clicked() is emitted before OnLButtonUp. m_presenter is tested
    // afterwards because a click handler may have led to OnPresenterDestroyed.
    QAbstractButton::mouseReleaseEvent(event);
    if (m_presenter && event->button() == Qt::LeftButton) m_presenter->OnLButtonUp();
}

void CSkinButtonView::leaveEvent(QEvent* event) {
    if (m_toolTip) m_toolTip->RelayLeave();
    // While the platform's capture is held a move elsewhere ends the hover.
    if (m_presenter) m_presenter->OnMouseMove(QGuiApplication::mouseButtons() & Qt::LeftButton, false);
    QAbstractButton::leaveEvent(event);
}

void CSkinButtonView::focusOutEvent(QFocusEvent* event) {
    if (m_presenter) m_presenter->OnKillFocus();
    QAbstractButton::focusOutEvent(event);
}

}  // namespace zq
