#pragma once
#include <cstddef>

namespace zq::test {

// Makes sends from chosen descriptors fail the way a full socket buffer or device queue does (EAGAIN,
// ENOBUFS), which loopback never does on its own. Linking this file replaces sendto and sendmmsg for the
// whole test executable; descriptors without a rule are passed straight through. Rules end with the object.
class CSendFaults {
public:
    CSendFaults() = default;
    ~CSendFaults();
    CSendFaults(const CSendFaults&) = delete;
    CSendFaults& operator=(const CSendFaults&) = delete;

    // Sends from `fd` fail with `error` once `allowedMessages` more messages have gone (a sendmmsg call
    // counts the messages it sends; a segmented message counts once).
    void Refuse(int fd, int error, size_t allowedMessages = 0);
    void Allow(int fd);
};

}  // namespace zq::test
