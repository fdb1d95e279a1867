#include "frontends/qt/shell/skin_scroll_bar_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

CSkinScrollBarView::CSkinScrollBarView(IEventLoop& loop, QWidget* parent) : QWidget(parent), m_bar(loop, *this) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(CSkinScrollBar::kBarWidth);
    // The right button is swallowed: no menu, neither the bar's nor its owner's.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CSkinScrollBarView::CursorPos(int& x, int& y) const {
    x = m_cursor.x();
    y = m_cursor.y();
}

void CSkinScrollBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    m_bar.OnEraseBkgnd(canvas);
}

void CSkinScrollBarView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    m_cursor = p;
    if (event->button() == Qt::LeftButton) m_bar.OnLButtonDown(p.x(), p.y());
    // The bar's own: a press inside a dialog's caption band or at its edge must not move or size it.
    event->accept();
}

void CSkinScrollBarView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint p = event->position().toPoint();
    m_cursor = p;
    m_bar.OnMouseMove(p.x(), p.y());
    event->accept();
}

void CSkinScrollBarView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    m_cursor = p;
    if (event->button() == Qt::LeftButton) m_bar.OnLButtonUp(p.x(), p.y());
    // Every release stays here; the right one is swallowed, so the owner shows no menu for it.
    event->accept();
}

void CSkinScrollBarView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!m_leaveRequested) return;
    m_leaveRequested = false;
    m_cursor = QPoint(-1, -1);
    m_bar.OnMouseLeave();
}

}  // namespace zq
