#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "core/ports/event_loop.h"
#include "platform/poll_event_loop.h"

namespace zq::text {

// The poll loop as zq-text runs it. For tests only, a time scale N makes the clock and every timer run N
// times faster (a five-minute wait passes in 300/N seconds); N = 1 is the real time. One owner's timers can be
// watched as they are set and killed (the tray's animation has no other sign of starting).
class CScaledEventLoop : public IEventLoop {
public:
    using TimerWatcher = std::function<void(int id, std::optional<uint32_t> periodMs)>;  // nullopt: killed

    explicit CScaledEventLoop(uint32_t scale = 1);

    uint32_t NowMs() const override;
    void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) override;
    void KillTimer(const void* owner, int id) override;
    bool HasTimer(const void* owner, int id) const override { return m_loop.HasTimer(owner, id); }
    void WatchFd(int fd, bool read, bool write, FdFn onReady) override {
        m_loop.WatchFd(fd, read, write, std::move(onReady));
    }
    void UnwatchFd(int fd) override { m_loop.UnwatchFd(fd); }
    void Post(std::function<void()> task) override { m_loop.Post(std::move(task)); }

    // Runs until Quit, also when Quit came before (from a nested run); returns Quit's code.
    int Run();
    // One round of the loop, for nested runs (a question waiting for its answer line).
    void RunOnce(int timeoutMs) { m_loop.RunOnce(timeoutMs); }
    void Quit(int code = 0);
    bool Quitting() const { return m_quitting; }

    void WatchTimers(const void* owner, TimerWatcher watcher);
    uint32_t Scale() const { return m_scale; }

    // ZQ_TIME_SCALE as a whole number from 1 up; anything else is 1.
    static uint32_t ScaleFromEnvironment();

private:
    CPollEventLoop m_loop;
    uint32_t m_scale;
    uint32_t m_origin;  // the real clock at construction: the scaled clock starts there
    bool m_quitting = false;
    int m_exitCode = 0;
    const void* m_watchedOwner = nullptr;
    TimerWatcher m_watcher;
};

}  // namespace zq::text
