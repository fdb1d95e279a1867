#pragma once
#include <cstdint>
#include <string>

#include "core/package.h"

namespace zq::demo {

// One scripted user on the friend server's TCP link: logs in with a hall ticket, says the list is ready, then
// answers what friends send. Blocking; one frame at a time.
class CDemoFriend {
public:
    CDemoFriend(int32_t userId, uint32_t ticket) : m_userId(userId), m_ticket(ticket) {}
    // Connects, logs in and serves until the server closes the link; false when the link could not be made.
    bool Run(const std::string& host, uint16_t port);

private:
    void Send(CPackage& frame);
    bool ReadFrame(std::string& bytes);
    void OnFrame(CPackage& frame);

    int32_t m_userId;
    uint32_t m_ticket;
    int m_fd = -1;
    int32_t m_sequence = 0;
    std::string m_nickname;
    std::string m_account;
    int32_t m_face = 0;
};

}  // namespace zq::demo
