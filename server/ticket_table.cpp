/*
 * Holds tickets per user and failure counts per key in two maps behind one mutex. Issue stores
 * through Restore, so new tickets and those loaded from storage obey the same cap. Callers supply
 * the time in seconds, and entries nobody asks about again stay in memory until Expire is called.
 */
#include "server/ticket_table.h"

#include <sodium.h>

#include <algorithm>

namespace zq::server {

namespace {
// A user may sign in from a few halls at once; older tickets beyond these are dropped.
constexpr size_t kMaxTicketsPerUser = 8;
}  // namespace

uint32_t CTicketTable::Issue(int32_t userId, int64_t now) {
    uint32_t ticket = 0;
    while (ticket == 0) ticket = randombytes_random();
    // Restore takes the lock itself; holding it here as well would deadlock, as std::mutex is not
    // recursive.
    Restore(userId, ticket, now);
    return ticket;
}

void CTicketTable::Restore(int32_t userId, uint32_t ticket, int64_t lastUsed) {
    std::lock_guard lock(m_mutex);
    auto& list = m_tickets[userId];
    list.push_back({ticket, lastUsed});
    // The front is the ticket added first, whatever its last use: a ninth ticket pushes out the
    // first.
    if (list.size() > kMaxTicketsPerUser) list.erase(list.begin());
}

bool CTicketTable::Use(int32_t userId, uint32_t ticket, int64_t now) {
    std::lock_guard lock(m_mutex);
    auto it = m_tickets.find(userId);
    if (it == m_tickets.end()) return false;
    for (Ticket& t : it->second) {
        // Compared in constant time: the value is a secret.
        if (sodium_memcmp(&t.m_ticket, &ticket, sizeof ticket) == 0 && now - t.m_lastUsed < kTicketIdleSeconds) {
            // Each use restarts the 600 seconds: a ticket issued at 1000 and used at 1500 is
            // refused from 2100 on unless used again.
            t.m_lastUsed = now;
            return true;
        }
    }
    return false;
}

std::vector<std::pair<int32_t, uint32_t>> CTicketTable::Expire(int64_t now) {
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<int32_t, uint32_t>> gone;
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        auto& list = it->second;
        // Collected before remove_if, which leaves the removed elements in an unspecified state.
        for (const Ticket& t : list)
            if (now - t.m_lastUsed >= kTicketIdleSeconds) gone.emplace_back(it->first, t.m_ticket);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Ticket& t) { return now - t.m_lastUsed >= kTicketIdleSeconds; }),
                   list.end());
        it = list.empty() ? m_tickets.erase(it) : std::next(it);
    }
    for (auto it = m_failures.begin(); it != m_failures.end();)
        it = now - it->second.m_windowStart >= 60 ? m_failures.erase(it) : std::next(it);
    return gone;
}

bool CTicketTable::Limited(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    auto it = m_failures.find(key);
    if (it == m_failures.end()) return false;
    if (now - it->second.m_windowStart >= 60) {
        m_failures.erase(it);
        return false;
    }
    // The fifth failure in a window makes this true, so the sixth attempt is refused.
    return it->second.m_count >= kMaxFailuresPerMinute;
}

void CTicketTable::RecordFailure(const std::string& key, int64_t now) {
    std::lock_guard lock(m_mutex);
    Failures& f = m_failures[key];
    // The window starts at its first failure and does not slide: failures at 0, 50 and 61 seconds
    // count 1, 2 and then 1 again. A count of 0 marks an entry that operator[] has just created.
    if (f.m_count == 0 || now - f.m_windowStart >= 60) {
        f.m_windowStart = now;
        f.m_count = 0;
    }
    ++f.m_count;
}

}  // namespace zq::server
