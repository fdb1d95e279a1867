#pragma once
#include <cstdint>
#include <string>

namespace zq {

// One sent InstantMessage waiting for its MessageAck. CDelivery owns the list of them, oldest first.
class CPendingMessage {
public:
    CPendingMessage(uint32_t sendTime, std::string text, int32_t friendId, int32_t sequence)
        : m_sendTime(sendTime), m_text(std::move(text)), m_friendId(friendId), m_sequence(sequence) {}
    virtual ~CPendingMessage() = default;

    uint32_t m_sendTime = 0;  // seconds since 1970
    std::string m_text;       // GBK, as the user sent it
    int32_t m_friendId = 0;
    int32_t m_sequence = 0;
};

}  // namespace zq
