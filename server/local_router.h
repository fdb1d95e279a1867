/*
 * Declares the router for a server that runs as a single process, where a user is online exactly
 * while the map holds an entry for the id.
 */
#pragma once
#include <unordered_map>

#include "server/router.h"

namespace zq::server {

// Routes within this process: user id → its link.
class CLocalRouter : public IRouter {
public:
    CClientLink* Attach(int32_t userId, CClientLink& link, const PresenceInfo& presence) override;
    bool Detach(int32_t userId, const CClientLink& link) override;
    bool Deliver(int32_t userId, const uint8_t* frame, size_t length) override;
    const PresenceInfo* Presence(int32_t userId) const override;
    void SetOnlineState(int32_t userId, uint8_t state) override;
    size_t OnlineCount() const override { return m_users.size(); }

private:
    struct Entry {
        // Not owned: the link must be detached before it is destroyed.
        CClientLink* m_link;
        PresenceInfo m_presence;
    };
    std::unordered_map<int32_t, Entry> m_users;
};

}  // namespace zq::server
