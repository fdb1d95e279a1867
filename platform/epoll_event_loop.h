#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/ports/event_loop.h"
#include "platform/timer_table.h"

namespace zq {

// IEventLoop on epoll for the friend server: a wait costs the ready descriptors only, and watching
// or unwatching one is a single epoll_ctl, so tens of thousands of connections stay cheap.
// Same semantics as CPollEventLoop. One thread runs it; Post (and Quit) may come from any thread.
// Close a descriptor only after UnwatchFd: epoll forgets a closed descriptor by itself, this table
// does not, and a new descriptor with the same number watched with the same interest would stay
// unregistered.
class CEpollEventLoop : public IEventLoop {
public:
    // Throws std::system_error when the kernel refuses the epoll or eventfd descriptor.
    CEpollEventLoop();
    ~CEpollEventLoop() override;
    CEpollEventLoop(const CEpollEventLoop&) = delete;
    CEpollEventLoop& operator=(const CEpollEventLoop&) = delete;

    uint32_t NowMs() const override;
    // CLOCK_MONOTONIC in milliseconds, without the wrap of NowMs.
    uint64_t Now64() const;
    void SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) override;
    void KillTimer(const void* owner, int id) override;
    bool HasTimer(const void* owner, int id) const override;
    // A descriptor epoll refuses (a regular file, a closed number) is not watched.
    void WatchFd(int fd, bool read, bool write, FdFn onReady) override;
    void UnwatchFd(int fd) override;
    void Post(std::function<void()> task) override;

    // Called once at the end of every round (after the fd callbacks, timers and posted tasks),
    // before the loop waits again: the place to flush what the round batched. Returns a handle.
    int AddIdleHook(std::function<void()> hook);
    void RemoveIdleHook(int handle);

    // Blocks these signals in the calling thread (so call it before starting other threads, which
    // inherit the mask) and reads them through a signalfd: one arriving ends Run with code 0.
    // False when the signalfd cannot be made.
    bool SetSignalQuit(std::initializer_list<int> signals);

    // Runs until Quit(); returns the code given to Quit.
    int Run();
    // One round: waits at most timeoutMs (−1: until something happens), then runs what is ready.
    // Not re-entrant: call it from outside the callbacks.
    void RunOnce(int timeoutMs);
    void Quit(int code = 0);

    size_t WatchCount() const { return m_watches.size(); }

private:
    static constexpr int kBatch = 256;

    struct Watch {
        uint32_t events;
        uint64_t round;  // the round it was made in: an event of that round's batch is not its own
        std::shared_ptr<FdFn> fn;  // held during the call, so the callback may unwatch itself
    };
    struct IdleHook {
        int handle;
        bool live;
        std::function<void()> fn;
    };

    void RunPosted();
    void RunIdleHooks();
    void ReadSignals();

    CTimerTable m_timers;
    std::unordered_map<int, Watch> m_watches;
    uint64_t m_round = 0;
    std::vector<std::shared_ptr<IdleHook>> m_idleHooks;
    int m_nextHook = 1;
    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_signalFd = -1;
    std::atomic<bool> m_quit{false};
    std::atomic<int> m_exitCode{0};
};

}  // namespace zq
