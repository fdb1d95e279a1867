#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "core/ports/event_loop.h"
#include "platform/timer_table.h"

namespace zq {

// IEventLoop on poll(2) for the terminal front end, the reference peers and the tests that need
// real time. Post wakes the loop through an eventfd.
class CPollEventLoop : public IEventLoop {
public:
    CPollEventLoop();
    ~CPollEventLoop() override;

    uint32_t NowMs() const override;
    void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) override;
    void KillTimer(const void* owner, int id) override;
    bool HasTimer(const void* owner, int id) const override;
    void WatchFd(int fd, bool read, bool write, FdFn onReady) override;
    void UnwatchFd(int fd) override;
    void Post(std::function<void()> task) override;

    // Runs until Quit(); returns the code given to Quit.
    int Run();
    // One round: waits at most timeoutMs (−1: until something happens), then runs what is ready.
    void RunOnce(int timeoutMs);
    void Quit(int code = 0);

private:
    uint64_t Now64() const;
    void RunPosted();

    struct Watch {
        bool read;
        bool write;
        FdFn fn;
    };
    CTimerTable m_timers;
    std::map<int, Watch> m_watches;
    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    int m_wakeFd = -1;
    bool m_quit = false;
    int m_exitCode = 0;
};

}  // namespace zq
