#pragma once
// Password storage: only libsodium's self-describing Argon2id strings are kept, never the password.

#include <string>

namespace zq::server {

// A crypto_pwhash_str string (salt and cost included). Throws std::runtime_error when libsodium cannot
// start or runs out of memory: storing an empty hash would lock the account out without a word.
std::string HashPassword(const std::string& password);

// True when `password` matches a hash made by HashPassword. A malformed hash never matches.
bool VerifyPassword(const std::string& hash, const std::string& password);

}  // namespace zq::server
