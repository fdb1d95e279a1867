#pragma once
// One user of an end-to-end run: the account, its own program, runtime and home folders, and the zq-text
// client and zq-hall processes started for it.
#include <cstdint>
#include <memory>
#include <string>

#include "support/temp_folder.h"
#include "tests/frontends/text/line_process.h"

namespace zq::test {

struct Player {
    Player(std::string a, std::string n) : account(std::move(a)), nickname(std::move(n)) {}
    std::string account;
    std::string nickname;
    int32_t id = 0;
    CTempFolder program;
    CTempFolder runtime;
    CTempFolder home;
    std::unique_ptr<CLineProcess> client;
    std::unique_ptr<CLineProcess> hall;

    std::string Id() const { return std::to_string(id); }
    std::string Entry() const { return nickname + "(" + Id(); }  // its tree entry, up to the state
    std::string Online() const { return Entry() + ",online)"; }
    std::string Offline() const { return Entry() + ",offline)"; }
};

}  // namespace zq::test
