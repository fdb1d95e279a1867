#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/shell/skin_button.h"
#include "ui/shell/skin_tool_tip.h"

namespace zq {

// Shows tool tips for one window with the delays of its owner: either one tool covering the whole
// window (the buttons, which relay their mouse moves) or the rectangle tools of a CSkinToolTip, which
// follow the window's mouse moves by themselves, as sub-classing tools do.
class CSkinToolTipView : public QObject {
    Q_OBJECT
public:
    explicit CSkinToolTipView(QWidget* window);

    void SetWholeWindowTool(const std::string& gbk, const ToolTipDelays& delays);
    void SetRectTools(const CSkinToolTip* tools);

    void RelayMouseMove(const QPoint& pos);
    void RelayLeave();
    bool Pending() const { return m_timer.isActive(); }
    const ToolTipDelays& Delays() const { return m_delays; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNow();

    QPointer<QWidget> m_window;
    QTimer m_timer;
    ToolTipDelays m_delays;
    QString m_wholeText;
    const CSkinToolTip* m_rectTools = nullptr;
    int m_currentTool = -1;
    QPoint m_pos;
    QString m_text;
    QRect m_rect;
    bool m_recentlyShown = false;
};

}  // namespace zq
