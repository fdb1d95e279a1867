#pragma once
// Hall tickets: /hall/login issues one per sign-in, LoginRequest must present it as its hall value.
// A ticket is bound to one user id and expires after 10 minutes of disuse. Failed logins (LoginRequest per
// user id, sign-ins per account) are counted per source address and account together: 5 within a minute and
// that source's further attempts for that account are refused unchecked, so failures from elsewhere never
// lock a user out. A source is also limited across all accounts, and the failure table is bounded.
// Shared by the HTTP thread and the loop thread, hence the lock.

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zq::server {

inline constexpr int64_t kTicketIdleSeconds = 10 * 60;
inline constexpr int kMaxFailuresPerMinute = 5;         // per source and account
inline constexpr int kMaxSourceFailuresPerMinute = 30;  // per source, all accounts
inline constexpr size_t kMaxFailureRecords = 65536;     // the oldest records go first beyond

class CTicketTable {
public:
    // A fresh random ticket for the user (never 0); the user's older tickets stay valid until they expire.
    uint32_t Issue(int32_t userId, int64_t now);
    // Known tickets from storage, e.g. after a restart.
    void Restore(int32_t userId, uint32_t ticket, int64_t lastUsed);
    // True when the ticket is live for this user; a live ticket's idle time starts again.
    bool Use(int32_t userId, uint32_t ticket, int64_t now);
    // Drops expired tickets and old failure records; returns the expired tickets so storage can forget them.
    std::vector<std::pair<int32_t, uint32_t>> Expire(int64_t now);

    // A login attempt for `account` (a user id or an account name, as a key) from `source` (an address):
    // false when a limit refuses it unchecked. Otherwise it is counted as a failure now, before the check
    // runs, so parallel attempts cannot pass the limit; AttemptSucceeded takes it back.
    bool BeginAttempt(const std::string& source, const std::string& account, int64_t now);
    void AttemptSucceeded(const std::string& source, const std::string& account);
    size_t FailureRecords();

private:
    struct Ticket {
        uint32_t m_ticket;
        int64_t m_lastUsed;
    };
    struct Failures {
        int64_t m_windowStart = 0;
        int m_count = 0;
        std::list<std::string>::iterator m_age;  // its place in m_failureAge
    };
    // The record of `key` with its window current (a fresh one when it ran out or did not exist).
    Failures& FailuresOf(const std::string& key, int64_t now);
    int CountOf(const std::string& key, int64_t now);
    void Forget(std::unordered_map<std::string, Failures>::iterator it);

    std::mutex m_mutex;
    std::unordered_map<int32_t, std::vector<Ticket>> m_tickets;
    std::unordered_map<std::string, Failures> m_failures;
    std::list<std::string> m_failureAge;  // keys, oldest window first
};

}  // namespace zq::server
