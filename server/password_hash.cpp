#include "server/password_hash.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace zq::server {

namespace {

// sodium_init may run from several threads (HTTP thread, server loop); a function-local static makes
// the first caller do it and the others wait.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string HashPassword(const std::string& password) {
    if (!SodiumReady()) throw std::runtime_error("libsodium could not be initialised");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return std::string(out);
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
    if (!SodiumReady()) return false;
    // crypto_pwhash_str_verify reads a C string of at most STRBYTES bytes including the terminator.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || std::memchr(hash.data(), '\0', hash.size()))
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace zq::server
