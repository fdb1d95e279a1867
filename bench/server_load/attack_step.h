#pragma once
// The step "under attack": real clients log in and chat while strangers flood the server (CAttackFlood);
// what the server's memory, the real logins and the chat latency look like meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/server_load/attack_flood.h"
#include "bench/server_load/load_shared.h"
#include "bench/server_load/server_process.h"

namespace zq::bench {

struct AttackStepOptions {
    uint32_t m_clients = 10'000;  // real clients: the first ones of the users
    uint32_t m_relogins = 2'000;  // of them, logged out before and in again during the attack
    double m_loginRate = 550;
    double m_chatRate = 5'000;    // lines per second over all real clients
    double m_hold = 5;            // seconds of chat, before and during the attack
    double m_ramp = 15;           // seconds the flood runs before anything is measured
    uint32_t m_threads = 4;
    uint32_t m_fdLimit = 0;       // descriptors per process (the server has the same)
    AttackOptions m_flood;
};

struct AttackStepResult {
    std::string m_error;          // why the step could not be measured
    double m_rssMb = 0;           // the server's peak RSS while the flood ran
    double m_quietRssMb = 0;      // the same clients before the flood
    uint32_t m_loginWanted = 0, m_loginOk = 0;
    double m_p99Ms = -1;          // -1: lost lines reach the 99th percentile
    double m_quietP99Ms = -1;
    uint64_t m_lost = 0, m_sent = 0;
    double m_seconds = 0;         // the whole step
};

// `users` are all seeded users (the ring of friends is theirs); the first `m_clients` take part.
AttackStepResult RunAttackStep(CServerProcess& server, const std::vector<UserRecord>& users,
                               const AttackStepOptions& options);

}  // namespace zq::bench
