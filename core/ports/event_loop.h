#pragma once
#include <cstdint>
#include <functional>

namespace zq {

// Time and readiness for the single UI thread. Implemented by the Qt front end, the poll(2) loop
// (platform/poll_event_loop.h) and the manual loop of the tests (tests/support/manual_event_loop.h).
class IEventLoop {
public:
    using TimerFn = std::function<void()>;
    using FdFn = std::function<void(bool readable, bool writable)>;

    virtual ~IEventLoop() = default;

    // Monotonic milliseconds (wraps like the platform's tick count).
    virtual uint32_t NowMs() const = 0;
    // Periodic timer per (owner, id), as the platform's window timers: it fires every period until
    // killed; setting an id again replaces its callback and restarts its period.
    virtual void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) = 0;
    virtual void KillTimer(const void* owner, int id) = 0;
    virtual bool HasTimer(const void* owner, int id) const = 0;
    // Level-triggered readiness of a file descriptor; watching a watched fd again replaces the watch.
    virtual void WatchFd(int fd, bool read, bool write, FdFn onReady) = 0;
    virtual void UnwatchFd(int fd) = 0;
    // From any thread; the task runs on the loop's thread, in posting order.
    virtual void Post(std::function<void()> task) = 0;
};

}  // namespace zq
