#pragma once
#include <QPoint>
#include <QWidget>

#include "ui/shell/skin_scroll_bar.h"

namespace zq {

// The skinned scroll bar's window: mouse events and its timer (through the event loop) go to
// the CSkinScrollBar presenter, which paints through the skin canvas.
class CSkinScrollBarView : public QWidget, public ISkinScrollBarView {
    Q_OBJECT
public:
    CSkinScrollBarView(IEventLoop& loop, QWidget* parent);
    CSkinScrollBar& Bar() { return m_bar; }

    SkinRect ClientRect() const override { return {0, 0, width(), height()}; }
    void CursorPos(int& x, int& y) const override;
    bool HasCapture() const override { return m_captured; }
    void SetCapture() override { m_captured = true; }
    void ReleaseCapture() override { m_captured = false; }
    void Repaint() override { update(); }
    void TrackMouseLeave() override { m_leaveRequested = true; }
    void Show(bool show) override { setVisible(show); }

    // Where the cursor was last seen over (or, while pressed, around) the bar.
    void SetLastCursor(const QPoint& p) { m_cursor = p; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CSkinScrollBar m_bar;
    bool m_captured = false;  // Qt grabs the mouse of a pressed widget by itself
    bool m_leaveRequested = false;
    QPoint m_cursor{-1, -1};
};

}  // namespace zq
