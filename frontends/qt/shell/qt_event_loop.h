/*
 * Declares the event loop adapter together with its bookkeeping: one map of timers and one of
 * descriptor watches, whose entries pair the Qt objects with the callback they run.
 */
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <memory>
#include <utility>

#include "core/ports/event_loop.h"

class QSocketNotifier;
class QTimer;

namespace zq {

// IEventLoop on the Qt event loop: a QTimer per (owner, id), socket notifiers for fd watches and
// queued calls for Post.
class CQtEventLoop : public QObject, public IEventLoop {
    Q_OBJECT
public:
    explicit CQtEventLoop(QObject* parent = nullptr);
    ~CQtEventLoop() override;

    uint32_t NowMs() const override;
    void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) override;
    void KillTimer(const void* owner, int id) override;
    bool HasTimer(const void* owner, int id) const override;
    void WatchFd(int fd, bool read, bool write, FdFn onReady) override;
    void UnwatchFd(int fd) override;
    void Post(std::function<void()> task) override;

private:
    struct Timer {
        QTimer* timer = nullptr;
        std::shared_ptr<TimerFn> fn;
    };
    struct Watch {
        // Null for a direction that is not watched.
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        std::shared_ptr<FdFn> fn;
    };
    void DropWatch(Watch& w);

    QElapsedTimer m_clock;
    // The owner pointer serves as a key and is not dereferenced. Entries stay until KillTimer, so
    // an owner must kill its timers before it goes away.
    std::map<std::pair<const void*, int>, Timer> m_timers;
    std::map<int, Watch> m_watches;
};

}  // namespace zq
