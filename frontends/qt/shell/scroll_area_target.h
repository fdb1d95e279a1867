#pragma once
#include <QObject>
#include <QPointer>

#include "ui/shell/skin_scroll_bar.h"

class QAbstractScrollArea;
class QScrollBar;

namespace zq {

class CSkinScrollBarView;

// A scroll message of the skinned bar (line, page, thumb track) carried out on a native scroll bar.
void ApplyScrollCode(QScrollBar& native, int code, int pos);

// Puts a skinned scroll bar over the right edge of a scroll area whose own vertical bar is hidden:
// the bar's scroll messages act on the area's native scroll state, and every change of that state
// is copied back into the bar.
class CScrollAreaTarget : public QObject, public IScrollTarget {
    Q_OBJECT
public:
    // The bar's control id as the callers give it (101 for the friend tree, 10124 for the rich edit).
    CScrollAreaTarget(QAbstractScrollArea* area, IEventLoop& loop, int id = 101);

    CSkinScrollBarView* BarView() const { return m_view; }
    // Copies the native scroll state into the bar; shows the bar only when there is something to scroll.
    void SyncScrollBar();

    void OnVScroll(int code, int pos) override;
    void InvalidateTarget() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QPointer<QAbstractScrollArea> m_area;
    CSkinScrollBarView* m_view = nullptr;
};

}  // namespace zq
