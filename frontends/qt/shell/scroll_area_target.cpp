/*
 * Keeps a skinned scroll bar and an area's hidden native one in step, with the native bar holding
 * the state. Scroll codes from the skinned bar go through OnVScroll and ApplyScrollCode into the
 * native bar, and SyncScrollBar copies the result back, as it does after a range or value signal.
 * The skinned view is a child laid over the area's right edge, outside any layout, so the event
 * filter puts it back in place when the area is resized or shown.
 */
#include "frontends/qt/shell/scroll_area_target.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include "frontends/qt/shell/skin_scroll_bar_view.h"

namespace zq {

CScrollAreaTarget::CScrollAreaTarget(QAbstractScrollArea* area, IEventLoop& loop, int id)
    : QObject(area), m_area(area) {
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new CSkinScrollBarView(loop, area);
    m_view->setProperty("controlId", id);
    m_view->Bar().Create(1, this);
    m_view->hide();
    QScrollBar* native = area->verticalScrollBar();
    connect(native, &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(); });
    connect(native, &QScrollBar::valueChanged, this, [this] { SyncScrollBar(); });
    area->installEventFilter(this);
    // The signals report only later changes, so the state the area already has is placed and
    // copied once by hand.
    Place();
    SyncScrollBar();
}

void CScrollAreaTarget::Place() {
    // m_area is a QPointer and reads null once the area is being destroyed; a late call then does
    // nothing.
    if (!m_area) return;
    m_view->setGeometry(m_area->width() - CSkinScrollBar::kBarWidth, 0, CSkinScrollBar::kBarWidth,
                        m_area->height());
    m_view->raise();
}

void CScrollAreaTarget::SyncScrollBar() {
    if (!m_area) return;
    const QScrollBar* native = m_area->verticalScrollBar();
    // The native state as the platform keeps it: the position runs to max - page + 1.
    const int page = native->pageStep();
    // Qt's maximum is the last position, while this range also counts the last page: 0 to 90 with
    // page 10 becomes 0 to 99.
    m_view->Bar().SetRange(native->minimum(), native->maximum() + page - 1, page, true);
    m_view->Bar().SetPos(native->value(), true);
    m_view->Bar().ShowBar(native->maximum() > native->minimum());
}

void CScrollAreaTarget::OnVScroll(int code, int pos) {
    if (!m_area) return;
    ApplyScrollCode(*m_area->verticalScrollBar(), code, pos);
    SyncScrollBar();
}

void CScrollAreaTarget::InvalidateTarget() {
    if (m_area) m_area->viewport()->update();
}

void ApplyScrollCode(QScrollBar& native, int code, int pos) {
    switch (code) {
        case IScrollTarget::kLineUp: native.triggerAction(QAbstractSlider::SliderSingleStepSub); break;
        case IScrollTarget::kLineDown: native.triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
        case IScrollTarget::kPageUp: native.triggerAction(QAbstractSlider::SliderPageStepSub); break;
        case IScrollTarget::kPageDown: native.triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        // setValue clamps pos to the native range, so a drag past either end stops there.
        case IScrollTarget::kThumbTrack: native.setValue(pos); break;
        default: break;
    }
}

bool CScrollAreaTarget::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: the base filter returns false, so the area still handles it.
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) Place();
    return QObject::eventFilter(watched, event);
}

}  // namespace zq
