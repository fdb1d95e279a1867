/*
 * Runs the core's timers, descriptor watches and posted tasks on Qt's event loop. Each callback
 * sits in a shared pointer that the Qt connection also holds, so it stays alive while its own
 * entry is replaced or removed.
 */
#include "frontends/qt/shell/qt_event_loop.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

namespace zq {

CQtEventLoop::CQtEventLoop(QObject* parent) : QObject(parent) { m_clock.start(); }

CQtEventLoop::~CQtEventLoop() {
    for (auto& [key, t] : m_timers) delete t.timer;
    for (auto& [fd, w] : m_watches) DropWatch(w);
}

// The 32-bit value wraps after about 49.7 days, so compare times by unsigned difference.
uint32_t CQtEventLoop::NowMs() const { return uint32_t(m_clock.elapsed()); }

void CQtEventLoop::SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) {
    Timer& t = m_timers[{owner, id}];
    if (!t.timer) {
        t.timer = new QTimer(this);
        t.timer->setTimerType(Qt::PreciseTimer);
    } else {
        // Re-arming reuses the QTimer; without this the old callback would fire as well.
        t.timer->disconnect();
    }
    // The callback may kill or re-arm its own timer: it runs from a copy that outlives the entry.
    t.fn = std::make_shared<TimerFn>(std::move(onExpiry));
    std::shared_ptr<TimerFn> fn = t.fn;
    connect(t.timer, &QTimer::timeout, this, [fn] { (*fn)(); });
    // A period of 0 becomes 1 ms. The timer repeats until it is killed or set again.
    t.timer->start(int(periodMs == 0 ? 1 : periodMs));
}

void CQtEventLoop::KillTimer(const void* owner, int id) {
    auto it = m_timers.find({owner, id});
    if (it == m_timers.end()) return;
    it->second.timer->stop();
    it->second.timer->disconnect();
    // Deleted later because the call may come from this timer's own timeout.
    it->second.timer->deleteLater();
    m_timers.erase(it);
}

bool CQtEventLoop::HasTimer(const void* owner, int id) const { return m_timers.count({owner, id}) != 0; }

void CQtEventLoop::DropWatch(Watch& w) {
    for (QSocketNotifier* n : {w.read, w.write}) {
        if (!n) continue;
        n->setEnabled(false);
        n->disconnect();
        n->deleteLater();
    }
    w.read = w.write = nullptr;
}

void CQtEventLoop::WatchFd(int fd, bool read, bool write, FdFn onReady) {
    // A new watch replaces the old one for the same descriptor, including its directions.
    UnwatchFd(fd);
    Watch& w = m_watches[fd];
    w.fn = std::make_shared<FdFn>(std::move(onReady));
    std::shared_ptr<FdFn> fn = w.fn;
    if (read) {
        w.read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [fn] { (*fn)(true, false); });
    }
    if (write) {
        w.write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this, [fn] { (*fn)(false, true); });
    }
}

void CQtEventLoop::UnwatchFd(int fd) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) return;
    DropWatch(it->second);
    m_watches.erase(it);
}

void CQtEventLoop::Post(std::function<void()> task) {
    // Queued even on the same thread, so the task runs after the caller has returned to the loop.
    QMetaObject::invokeMethod(this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

}  // namespace zq
