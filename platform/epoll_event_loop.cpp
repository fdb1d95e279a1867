/*
 * Serves timers, descriptor callbacks, posted tasks and idle hooks on one thread around a single
 * epoll_wait. Each round first works out how long it may sleep, then runs ready descriptors, due
 * timers, posted tasks and idle hooks in that order. Post and Quit write to an eventfd to cut the
 * wait short, and signals arrive through a signalfd that ends in Quit. A round counter shared by
 * WatchFd and RunOnce keeps events already fetched from reaching a watch made after them.
 */
#include "platform/epoll_event_loop.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace zq {

CEpollEventLoop::CEpollEventLoop() {
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = m_wakeFd;
    if (m_wakeFd < 0 || epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &e) != 0) {
        // Saved before the close calls can overwrite errno. The destructor does not run for a
        // constructor that throws, so both descriptors are closed by hand.
        const int error = errno;
        if (m_wakeFd >= 0) close(m_wakeFd);
        close(m_epollFd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
}

CEpollEventLoop::~CEpollEventLoop() {
    if (m_signalFd >= 0) close(m_signalFd);
    close(m_wakeFd);
    close(m_epollFd);
}

uint64_t CEpollEventLoop::Now64() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

// Keeps the low 32 bits, so it wraps about every 49.7 days; the timer table is given Now64
// instead.
uint32_t CEpollEventLoop::NowMs() const { return uint32_t(Now64()); }

void CEpollEventLoop::SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) {
    m_timers.Set(owner, id, periodMs, Now64(), std::move(onExpiry));
}
void CEpollEventLoop::KillTimer(const void* owner, int id) { m_timers.Kill(owner, id); }
bool CEpollEventLoop::HasTimer(const void* owner, int id) const { return m_timers.Has(owner, id); }

void CEpollEventLoop::WatchFd(int fd, bool read, bool write, FdFn onReady) {
    const uint32_t events = (read ? uint32_t(EPOLLIN) : 0u) | (write ? uint32_t(EPOLLOUT) : 0u);
    epoll_event e{};
    e.events = events;
    e.data.fd = fd;
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) {
        // The table gets an entry only once epoll has accepted the descriptor.
        if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &e) != 0) return;
        m_watches.emplace(fd, Watch{events, m_round, std::make_shared<FdFn>(std::move(onReady))});
        return;
    }
    if (it->second.events != events && epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &e) != 0) {
        // ENOENT: the old descriptor was closed without an unwatch and this is a new one.
        if (errno != ENOENT || epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &e) != 0) {
            m_watches.erase(it);
            return;
        }
    }
    // Even with unchanged interest the entry takes the current round, so an event fetched for the
    // old callback is not handed to the new one. Nothing is lost: the watch is level-triggered,
    // and a descriptor still ready is reported by the next wait.
    it->second = Watch{events, m_round, std::make_shared<FdFn>(std::move(onReady))};
}

void CEpollEventLoop::UnwatchFd(int fd) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) return;
    m_watches.erase(it);
    epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);  // fails harmlessly when fd was closed already
}

void CEpollEventLoop::Post(std::function<void()> task) {
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        wasEmpty = m_posted.empty();
        m_posted.push_back(std::move(task));
    }
    // A non-empty queue has woken the loop already, or the loop will take it before waiting.
    if (wasEmpty) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
}

void CEpollEventLoop::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        // Tasks run outside the lock, so they may call Post themselves. What they post lands in
        // the emptied queue and runs in the next round, which then does not wait.
        tasks.swap(m_posted);
    }
    for (auto& t : tasks) t();
}

int CEpollEventLoop::AddIdleHook(std::function<void()> hook) {
    const int handle = m_nextHook++;
    m_idleHooks.push_back(std::make_shared<IdleHook>(IdleHook{handle, true, std::move(hook)}));
    return handle;
}

void CEpollEventLoop::RemoveIdleHook(int handle) {
    for (auto it = m_idleHooks.begin(); it != m_idleHooks.end(); ++it) {
        if ((*it)->handle != handle) continue;
        (*it)->live = false;  // a round that already took it skips it
        m_idleHooks.erase(it);
        return;
    }
}

void CEpollEventLoop::RunIdleHooks() {
    if (m_idleHooks.empty()) return;
    // The copied shared pointers keep a hook's function alive while it removes itself; a hook
    // added now first runs next round.
    const auto hooks = m_idleHooks;  // hooks may add or remove hooks
    for (const auto& h : hooks)
        if (h->live) h->fn();
}

bool CEpollEventLoop::SetSignalQuit(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals) sigaddset(&set, s);
    // Blocked first, since otherwise a signal's normal action would run instead of it being queued
    // for the signalfd.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    // Given -1 this makes a new descriptor; on a later call it changes the signal set of the
    // existing one, which is why epoll registration happens only the first time.
    const int fd = signalfd(m_signalFd, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0) return false;
    if (m_signalFd < 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &e) != 0) {
            close(fd);
            return false;
        }
        m_signalFd = fd;
    }
    return true;
}

// Drains the non-blocking descriptor until a read fails, so several pending signals lead to one
// Quit.
void CEpollEventLoop::ReadSignals() {
    signalfd_siginfo info;
    bool any = false;
    while (::read(m_signalFd, &info, sizeof info) == ssize_t(sizeof info)) any = true;
    if (any) Quit(0);
}

void CEpollEventLoop::RunOnce(int timeoutMs) {
    int wait = timeoutMs;
    const uint64_t due = m_timers.NextDue();
    if (due != UINT64_MAX) {
        const uint64_t now = Now64();
        // An overdue timer gives 0, which also keeps the unsigned subtraction from wrapping. With
        // a timer due in 40 ms, a timeout of -1 becomes 40 and a timeout of 10 stays 10.
        const uint64_t until = due <= now ? 0 : due - now;
        const int untilTimer = until > uint64_t(INT_MAX) ? INT_MAX : int(until);
        if (wait < 0 || untilTimer < wait) wait = untilTimer;
    }
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        // A task posted after this check finds the queue empty and writes the eventfd, so the wait
        // below ends at once.
        if (!m_posted.empty()) wait = 0;
    }

    epoll_event events[kBatch];
    int n = epoll_wait(m_epollFd, events, kBatch, wait);
    if (n < 0) n = 0;  // EINTR
    // Advanced after the wait and before the callbacks: watches made by this batch carry the new
    // number and are skipped below, while older ones carry a smaller number and are served.
    ++m_round;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == m_wakeFd) {
            uint64_t count;
            (void)!::read(m_wakeFd, &count, sizeof count);
            continue;
        }
        if (fd == m_signalFd) {
            ReadSignals();
            continue;
        }
        // An earlier callback of this batch may have removed or replaced the watch.
        auto it = m_watches.find(fd);
        if (it == m_watches.end() || it->second.round == m_round) continue;
        const uint32_t ev = events[i].events;
        // epoll reports hangup and error without being asked, so they are passed on as readiness
        // and even a callback watching only for reading gets called.
        const bool readable = ev & (EPOLLIN | EPOLLHUP | EPOLLERR);
        const bool writable = ev & (EPOLLOUT | EPOLLERR);
        const std::shared_ptr<FdFn> fn = it->second.fn;
        (*fn)(readable, writable);
    }
    const uint64_t now = Now64();
    while (m_timers.FireOne(now)) {
    }
    RunPosted();
    RunIdleHooks();
}

int CEpollEventLoop::Run() {
    m_quit = false;
    while (!m_quit) RunOnce(-1);
    return m_exitCode;
}

void CEpollEventLoop::Quit(int code) {
    // Stored before the flag, so Run finds the code in place once it sees m_quit set. The round
    // under way still finishes.
    m_exitCode = code;
    m_quit = true;
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

}  // namespace zq
