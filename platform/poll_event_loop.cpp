/*
 * Multiplexes timers, watched descriptors and posted tasks on the thread that runs the loop. Each
 * round works out how long poll may sleep, then runs ready descriptor callbacks, due timers and
 * posted tasks, in that order. The mutex guards the posted queue alone; the timer and watch tables
 * have no lock, so other threads must reach them through Post.
 */
#include "platform/poll_event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace zq {

CPollEventLoop::CPollEventLoop() { m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

CPollEventLoop::~CPollEventLoop() {
    if (m_wakeFd >= 0) close(m_wakeFd);
}

uint64_t CPollEventLoop::Now64() const {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t CPollEventLoop::NowMs() const { return uint32_t(Now64()); }

void CPollEventLoop::SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) {
    m_timers.Set(owner, id, periodMs, Now64(), std::move(onExpiry));
}
void CPollEventLoop::KillTimer(const void* owner, int id) { m_timers.Kill(owner, id); }
bool CPollEventLoop::HasTimer(const void* owner, int id) const { return m_timers.Has(owner, id); }

void CPollEventLoop::WatchFd(int fd, bool read, bool write, FdFn onReady) {
    m_watches[fd] = Watch{read, write, std::move(onReady)};
}
void CPollEventLoop::UnwatchFd(int fd) { m_watches.erase(fd); }

void CPollEventLoop::Post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        m_posted.push_back(std::move(task));
    }
    // Written after the task is queued, so a loop woken by it finds the task.
    const uint64_t one = 1;
    if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
}

void CPollEventLoop::RunPosted() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        // Swapped out so that tasks run without the mutex: a task may call Post itself, and what
        // it posts waits for the next round.
        tasks.swap(m_posted);
    }
    for (auto& t : tasks) t();
}

void CPollEventLoop::RunOnce(int timeoutMs) {
    const uint64_t due = m_timers.NextDue();
    int wait = timeoutMs;
    if (due != UINT64_MAX) {
        const uint64_t now = Now64();
        const int untilTimer = due <= now ? 0 : int(due - now);
        // A negative timeout sets no limit, so the timer decides: -1 with a timer due in 40 ms
        // waits 40, while a timeout of 10 stays 10.
        if (wait < 0 || untilTimer < wait) wait = untilTimer;
    }
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        if (!m_posted.empty()) wait = 0;
    }

    std::vector<pollfd> fds;
    // Slot 0 is the wake descriptor, so the watches start at 1 below. poll skips a negative
    // descriptor, which covers a failed eventfd.
    fds.push_back({m_wakeFd, POLLIN, 0});
    for (const auto& [fd, w] : m_watches)
        fds.push_back({fd, short((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
    poll(fds.data(), fds.size(), wait);

    if (fds[0].revents & POLLIN) {
        uint64_t n;
        (void)!read(m_wakeFd, &n, sizeof n);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        auto it = m_watches.find(fds[i].fd);  // an earlier callback may have removed it
        if (it == m_watches.end()) continue;
        // Hang-up and error are reported by poll even when not asked for; passing them as readable
        // lets the callback meet them in its read.
        const bool readable = fds[i].revents & (POLLIN | POLLHUP | POLLERR);
        const bool writable = fds[i].revents & (POLLOUT | POLLERR);
        // Copied because the callback may unwatch or replace its own entry, which would destroy
        // the function while it runs.
        FdFn fn = it->second.fn;
        fn(readable, writable);
    }
    // Read once: a fired or re-armed timer is due after this moment, so the loop below ends
    // however long the callbacks take.
    const uint64_t now = Now64();
    while (m_timers.FireOne(now)) {
    }
    RunPosted();
}

int CPollEventLoop::Run() {
    m_quit = false;
    while (!m_quit) RunOnce(-1);
    return m_exitCode;
}

void CPollEventLoop::Quit(int code) {
    m_exitCode = code;
    m_quit = true;
    // The empty task ends a poll that would otherwise sleep on, so that Run gets to test m_quit.
    Post([] {});
}

}  // namespace zq
