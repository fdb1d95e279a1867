/*
 * Runs the tool tip state for one window: mouse moves, relayed by the owner or caught by the event
 * filter, pick the tool under the cursor, a single-shot timer waits, and ShowNow hands the text to
 * QToolTip. The current tool id, -1 for none, decides whether a move restarts that wait. Once a
 * tip has been up, the shorter path through the reshow delay is taken until the mouse leaves.
 */
#include "frontends/qt/shell/skin_tool_tip_view.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "frontends/qt/shell/qt_skin_canvas.h"

namespace zq {

CSkinToolTipView::CSkinToolTipView(QWidget* window) : QObject(window), m_window(window) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSkinToolTipView::ShowNow);
}

void CSkinToolTipView::SetWholeWindowTool(const std::string& gbk, const ToolTipDelays& delays) {
    m_wholeText = CQtSkinCanvas::FromGbk(gbk);
    m_delays = delays;
}

void CSkinToolTipView::SetRectTools(const CSkinToolTip* tools) {
    // The pointer is kept while the delays are copied, so `tools` must stay alive until it is
    // replaced or cleared with null.
    m_rectTools = tools;
    if (tools) m_delays = tools->Delays();
    if (!m_window) return;
    if (tools) {
        // Moves without a button held must reach the window for its tools to follow the mouse.
        m_window->setMouseTracking(true);
        m_window->installEventFilter(this);
    } else {
        m_window->removeEventFilter(this);
    }
}

bool CSkinToolTipView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && m_rectTools) {
        if (event->type() == QEvent::MouseMove)
            RelayMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave)
            RelayLeave();
    }
    return QObject::eventFilter(watched, event);
}

void CSkinToolTipView::RelayMouseMove(const QPoint& pos) {
    if (!m_window) return;
    int tool = -1;
    QString text;
    QRect rect;
    if (m_rectTools) {
        if (const CSkinToolTip::Tool* t = m_rectTools->ToolAt(pos.x(), pos.y())) {
            tool = t->id;
            text = CQtSkinCanvas::FromGbk(t->text);
            rect = QRect(t->rect.left, t->rect.top, t->rect.Width(), t->rect.Height());
        }
    } else if (!m_wholeText.isEmpty()) {
        tool = 0;
        text = m_wholeText;
        rect = m_window->rect();
    }
    // Stored before the early return, so the tip opens where the cursor last was; moves inside the
    // same tool do not restart the timer.
    m_pos = pos;
    if (tool == m_currentTool) return;
    m_currentTool = tool;
    m_text = text;
    m_rect = rect;
    if (QToolTip::isVisible()) {
        QToolTip::hideText();
        m_recentlyShown = true;
    }
    if (tool < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(m_recentlyShown ? m_delays.reshowMs : m_delays.initialMs);
}

void CSkinToolTipView::RelayLeave() {
    m_timer.stop();
    m_currentTool = -1;
    m_recentlyShown = false;
    QToolTip::hideText();
}

void CSkinToolTipView::ShowNow() {
    if (!m_window || m_text.isEmpty()) return;
    QToolTip::showText(m_window->mapToGlobal(m_pos), m_text, m_window, m_rect, m_delays.autoPopMs);
    m_recentlyShown = true;
}

}  // namespace zq
