#pragma once
// Hall tickets: /hall/login issues one per sign-in, LoginRequest must present it as its hall value.
// A ticket is bound to one user id and expires after 10 minutes of disuse. Failed logins are counted per
// user id (and sign-ins per account): more than 5 within a minute and further attempts are refused unchecked.
// Shared by the HTTP thread and the loop thread, hence the lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zq::server {

inline constexpr int64_t kTicketIdleSeconds = 10 * 60;
inline constexpr int kMaxFailuresPerMinute = 5;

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

    // Failure limits, keyed by a user id or an account name.
    bool Limited(const std::string& key, int64_t now);
    void RecordFailure(const std::string& key, int64_t now);

private:
    struct Ticket {
        uint32_t m_ticket;
        int64_t m_lastUsed;
    };
    struct Failures {
        int64_t m_windowStart = 0;
        int m_count = 0;
    };
    std::mutex m_mutex;
    std::unordered_map<int32_t, std::vector<Ticket>> m_tickets;
    std::unordered_map<std::string, Failures> m_failures;
};

}  // namespace zq::server
