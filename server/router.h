#pragma once
// Delivery of a frame to a user id and who is online where. In-process for now (CLocalRouter); a router
// across several servers (pub/sub) is another implementation of this interface.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq::server {

class CClientLink;

// What friends see of an online user.
struct PresenceInfo {
    std::string m_nickname{};
    std::string m_peerAddress{};  // public UDP endpoint, or the local address the client reported
    int32_t m_peerPort = 0;       // 0 for a TCP link
    uint8_t m_online = 1;         // the state the user chose (SetOwnState)
};

class IRouter {
public:
    virtual ~IRouter() = default;
    // The user is now reached through `link`; a previous link of the same user is returned (or none).
    virtual CClientLink* Attach(int32_t userId, CClientLink& link, const PresenceInfo& presence) = 0;
    // Forgets the user when `link` is still the user's link.
    virtual bool Detach(int32_t userId, const CClientLink& link) = 0;
    // False when the user is not online (nothing sent).
    virtual bool Deliver(int32_t userId, const uint8_t* frame, size_t length) = 0;
    virtual const PresenceInfo* Presence(int32_t userId) const = 0;
    virtual void SetOnlineState(int32_t userId, uint8_t state) = 0;
    virtual size_t OnlineCount() const = 0;
};

}  // namespace zq::server
