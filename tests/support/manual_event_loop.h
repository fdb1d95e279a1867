#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/ports/event_loop.h"
#include "platform/timer_table.h"

namespace zq::test {

// IEventLoop whose clock moves only when the test says so. Timers fire inside Advance in due order;
// fd watches are served by PumpFds (a real zero-wait poll over real loopback sockets).
class CManualEventLoop : public IEventLoop {
public:
    uint32_t NowMs() const override { return uint32_t(m_now); }
    void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) override {
        m_timers.Set(owner, id, periodMs, m_now, std::move(onExpiry));
    }
    void KillTimer(const void* owner, int id) override { m_timers.Kill(owner, id); }
    bool HasTimer(const void* owner, int id) const override { return m_timers.Has(owner, id); }
    void WatchFd(int fd, bool read, bool write, FdFn onReady) override {
        m_watches[fd] = Watch{read, write, std::move(onReady)};
    }
    void UnwatchFd(int fd) override { m_watches.erase(fd); }
    // From any thread (the hall link's reader thread posts its events).
    void Post(std::function<void()> task) override {
        {
            std::lock_guard lock(m_postMutex);
            m_posted.push_back(std::move(task));
        }
        m_postedCv.notify_all();
    }

    // Moves the clock forward by ms, firing every timer that falls due on the way (and the posted
    // tasks after each).
    void Advance(uint32_t ms);
    // Runs posted tasks until none is left.
    void RunPosted();
    // One zero-wait poll over the watched fds (waiting at most waitMs for something to happen),
    // then the posted tasks. Returns whether any fd was ready.
    bool PumpFds(int waitMs = 0);
    // Pumps until `done` holds or `maxRounds` rounds of at most 10 ms each passed.
    bool PumpUntil(const std::function<bool()>& done, int maxRounds = 500);

    bool IsWatched(int fd) const { return m_watches.count(fd) != 0; }
    size_t PostedCount() const {
        std::lock_guard lock(m_postMutex);
        return m_posted.size();
    }

private:
    struct Watch {
        bool read;
        bool write;
        FdFn fn;
    };
    mutable std::mutex m_postMutex;
    std::condition_variable m_postedCv;
    uint64_t m_now = 1000;  // a start tick above zero, like a real tick count
    CTimerTable m_timers;
    std::map<int, Watch> m_watches;
    std::deque<std::function<void()>> m_posted;
};

}  // namespace zq::test
