/*
 * Runs timers on a clock that only Advance moves, and serves descriptors and posted tasks when
 * pumped. Tasks may arrive from other threads, so the queue is locked; RunPosted follows timers
 * and descriptor callbacks, so tasks they post run within the same call.
 */
#include "support/manual_event_loop.h"

#include <poll.h>

#include <chrono>
#include <vector>

namespace zq::test {

void CManualEventLoop::Advance(uint32_t ms) {
    const uint64_t end = m_now + ms;
    for (;;) {
        const uint64_t due = m_timers.NextDue();
        if (due > end) break;
        // Steps to each due time: from 100, Advance(50) fires timers due at 120 and 150 at those
        // times. An overdue timer never turns the clock back.
        if (due > m_now) m_now = due;
        m_timers.FireOne(m_now);
        RunPosted();
    }
    m_now = end;
    RunPosted();
}

void CManualEventLoop::RunPosted() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_postMutex);
            if (m_posted.empty()) return;
            task = std::move(m_posted.front());
            m_posted.pop_front();
        }
        // Runs unlocked, so a task can post another.
        task();
    }
}

bool CManualEventLoop::PumpFds(int waitMs) {
    std::vector<pollfd> fds;
    for (const auto& [fd, w] : m_watches) fds.push_back({fd, short((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
    bool any = false;
    if (fds.empty() && waitMs > 0) {
        // Nothing to poll: wait for a task another thread may post instead.
        std::unique_lock lock(m_postMutex);
        m_postedCv.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_posted.empty(); });
    }
    if (!fds.empty() && poll(fds.data(), fds.size(), waitMs) > 0) {
        for (const auto& p : fds) {
            if (!p.revents) continue;
            auto it = m_watches.find(p.fd);
            // An earlier callback in this round may have removed the watch.
            if (it == m_watches.end()) continue;
            any = true;
            // Copied, so the callback may remove its own watch while running.
            FdFn fn = it->second.fn;
            fn(p.revents & (POLLIN | POLLHUP | POLLERR), p.revents & (POLLOUT | POLLERR));
        }
    }
    RunPosted();
    return any;
}

bool CManualEventLoop::PumpUntil(const std::function<bool()>& done, int maxRounds) {
    for (int i = 0; i < maxRounds; ++i) {
        if (done()) return true;
        PumpFds(10);
    }
    return done();
}

}  // namespace zq::test
