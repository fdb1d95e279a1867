/*
 * Defines sendto and sendmmsg in the test executable and consults a table of rules, keyed by
 * descriptor, before passing a call on to the next definition, normally the C library's.
 * CSendFaults only edits that table, which is global because the C functions have no object to
 * ask.
 */
#include "support/send_faults.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace zq::test {
namespace {

struct Rule {
    int error;
    size_t allowed;
};

std::mutex g_mutex;
// Shared by all CSendFaults objects: destroying any one of them clears the whole table.
std::map<int, Rule> g_rules;

// How many of `wanted` messages from fd may go now; 0 with errno set when none may.
size_t Admit(int fd, size_t wanted) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_rules.find(fd);
    if (it == g_rules.end()) return wanted;
    if (it->second.allowed == 0) {
        errno = it->second.error;
        return 0;
    }
    // With 3 allowed, a request for 5 admits 3 and leaves 0, so the next call fails with the
    // rule's error. The allowance is spent before the real send, even if that send then fails.
    const size_t n = wanted < it->second.allowed ? wanted : it->second.allowed;
    it->second.allowed -= n;
    return n;
}

template <typename Fn>
Fn Next(const char* name) {
    // RTLD_NEXT skips this executable's own definition; a plain lookup could find the wrapper
    // again and recurse without end.
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

CSendFaults::~CSendFaults() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rules.clear();
}

void CSendFaults::Refuse(int fd, int error, size_t allowedMessages) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rules[fd] = {error, allowedMessages};
}

void CSendFaults::Allow(int fd) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_rules.erase(fd);
}

}  // namespace zq::test

extern "C" {

ssize_t sendto(int fd, const void* buffer, size_t length, int flags, const struct sockaddr* to, socklen_t toLength) {
    using Fn = ssize_t (*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    static const Fn next = zq::test::Next<Fn>("sendto");
    if (zq::test::Admit(fd, 1) == 0) return -1;
    return next(fd, buffer, length, flags, to, toLength);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags) {
    using Fn = int (*)(int, struct mmsghdr*, unsigned int, int);
    static const Fn next = zq::test::Next<Fn>("sendmmsg");
    const size_t admitted = zq::test::Admit(fd, count);
    // An empty batch is no refusal and still goes to the real function.
    if (admitted == 0 && count > 0) return -1;
    return next(fd, messages, unsigned(admitted), flags);
}

}
