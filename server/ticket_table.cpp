/*
 * Keeps hall tickets per user and counts failed logins in one-minute windows, all under one mutex.
 * Tickets enter through Restore, are renewed by Use and leave through Expire or the per-user
 * limit. For logins, BeginAttempt charges a source record and a source-and-account record before
 * the password is looked at, and AttemptSucceeded takes the charge back. Each failure record lives
 * in both m_failures and m_failureAge, which must change together.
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
    // Restore takes the lock itself; holding the non-recursive mutex here would deadlock.
    Restore(userId, ticket, now);
    return ticket;
}

void CTicketTable::Restore(int32_t userId, uint32_t ticket, int64_t lastUsed) {
    std::lock_guard lock(m_mutex);
    auto& list = m_tickets[userId];
    list.push_back({ticket, lastUsed});
    // Order of insertion decides, not lastUsed: a ninth ticket pushes out the first one added.
    if (list.size() > kMaxTicketsPerUser) list.erase(list.begin());
}

// A ticket idle for 599 seconds is renewed, one idle for 600 is refused even if Expire has not
// removed it yet.
bool CTicketTable::Use(int32_t userId, uint32_t ticket, int64_t now) {
    std::lock_guard lock(m_mutex);
    auto it = m_tickets.find(userId);
    if (it == m_tickets.end()) return false;
    for (Ticket& t : it->second) {
        // Compared in constant time: the value is a secret.
        if (sodium_memcmp(&t.m_ticket, &ticket, sizeof ticket) == 0 && now - t.m_lastUsed < kTicketIdleSeconds) {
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
        for (const Ticket& t : list)
            if (now - t.m_lastUsed >= kTicketIdleSeconds) gone.emplace_back(it->first, t.m_ticket);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Ticket& t) { return now - t.m_lastUsed >= kTicketIdleSeconds; }),
                   list.end());
        it = list.empty() ? m_tickets.erase(it) : std::next(it);
    }
    // Oldest windows come first, so the first one still running ends the scan.
    while (!m_failureAge.empty()) {
        auto it = m_failures.find(m_failureAge.front());
        if (now - it->second.m_windowStart < 60) break;
        Forget(it);
    }
    return gone;
}

// Only looks up and never creates a record, so a refused attempt adds nothing to the table.
int CTicketTable::CountOf(const std::string& key, int64_t now) {
    auto it = m_failures.find(key);
    if (it == m_failures.end()) return 0;
    if (now - it->second.m_windowStart >= 60) {
        Forget(it);
        return 0;
    }
    return it->second.m_count;
}

void CTicketTable::Forget(std::unordered_map<std::string, Failures>::iterator it) {
    // The list node goes first, because its iterator is stored in the map record that the next
    // line destroys.
    m_failureAge.erase(it->second.m_age);
    m_failures.erase(it);
}

CTicketTable::Failures& CTicketTable::FailuresOf(const std::string& key, int64_t now) {
    auto it = m_failures.find(key);
    if (it != m_failures.end() && now - it->second.m_windowStart < 60) return it->second;
    if (it != m_failures.end()) Forget(it);
    // Full: the oldest record goes. Its owner may start counting afresh, but each source adds only a few.
    while (m_failures.size() >= kMaxFailureRecords) Forget(m_failures.find(m_failureAge.front()));
    // A window's start never moves once set, so appending new records keeps the list in age order
    // as long as now does not run backwards.
    m_failureAge.push_back(key);
    Failures& f = m_failures[key];
    f.m_windowStart = now;
    f.m_count = 0;
    f.m_age = std::prev(m_failureAge.end());
    return f;
}

// Five failures from second 100 on bring the pair to 5, and the sixth attempt is refused. Refusals
// are not counted and do not extend the window, so attempts pass again from second 160.
bool CTicketTable::BeginAttempt(const std::string& source, const std::string& account, int64_t now) {
    std::lock_guard lock(m_mutex);
    const std::string sourceKey = "src " + source;
    const std::string pairKey = "pair " + source + " " + account;
    if (CountOf(sourceKey, now) >= kMaxSourceFailuresPerMinute || CountOf(pairKey, now) >= kMaxFailuresPerMinute)
        return false;
    ++FailuresOf(sourceKey, now).m_count;
    ++FailuresOf(pairKey, now).m_count;
    return true;
}

void CTicketTable::AttemptSucceeded(const std::string& source, const std::string& account) {
    std::lock_guard lock(m_mutex);
    // The pair starts clean; the source keeps its other failures but not this attempt.
    if (auto it = m_failures.find("pair " + source + " " + account); it != m_failures.end()) Forget(it);
    // A source at 3 goes back to 2; one that reaches 0 is dropped to free its place.
    if (auto it = m_failures.find("src " + source); it != m_failures.end() && --it->second.m_count <= 0) Forget(it);
}

size_t CTicketTable::FailureRecords() {
    std::lock_guard lock(m_mutex);
    return m_failures.size();
}

}  // namespace zq::server
