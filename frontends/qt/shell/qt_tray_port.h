#pragma once
#include <QIcon>
#include <QObject>
#include <QString>

#include "core/ports/tray_port.h"

class QSystemTrayIcon;

namespace zq {

class CSystemTray;

// ITrayPort on QSystemTrayIcon: it shows what CSystemTray tells it (the animation is the presenter's, on
// timer 4567) and hands the clicks back. Without a notification area (bare X, Xvfb) Add refuses and the
// tray stays disabled: nothing shows.
class CQtTrayPort : public QObject, public ITrayPort {
    Q_OBJECT
public:
    explicit CQtTrayPort(QObject* parent = nullptr);
    ~CQtTrayPort() override;

    // The presenter the clicks go to (and whose state the trace reads); null detaches.
    void Attach(CSystemTray* tray) { m_tray = tray; }

    bool Add(int id, const TrayIcon& icon, const std::string& gbkTip) override;
    bool ShowIcon(const TrayIcon& icon) override;
    void Remove() override;

    // The picture of a tray icon: a 16×16 icon resource, or a face of the small face strip (bitmap 168).
    static QIcon IconFor(const TrayIcon& icon);
    static QString Describe(const TrayIcon& icon);
    QSystemTrayIcon* Icon() const { return m_icon; }

private:
    void TraceSettled();

    CSystemTray* m_tray = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
    int m_id = 0;
    bool m_traceQueued = false;
    QString m_lastTraced;
};

}  // namespace zq
