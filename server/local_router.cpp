/*
 * Keeps one link and one presence per online user id and passes frames straight to that link. A
 * newer Attach takes the entry over, and Detach then ignores the link it replaced.
 */
#include "server/local_router.h"

#include "server/client_link.h"

namespace zq::server {

CClientLink* CLocalRouter::Attach(int32_t userId, CClientLink& link, const PresenceInfo& presence) {
    auto [it, inserted] = m_users.try_emplace(userId, Entry{&link, presence});
    if (inserted) return nullptr;
    CClientLink* previous = it->second.m_link;
    it->second = Entry{&link, presence};
    return previous == &link ? nullptr : previous;
}

// The link must match: when a replaced link closes late, the newer link's entry stays and the
// caller gets false.
bool CLocalRouter::Detach(int32_t userId, const CClientLink& link) {
    auto it = m_users.find(userId);
    if (it == m_users.end() || it->second.m_link != &link) return false;
    m_users.erase(it);
    return true;
}

// A closing link counts as offline, so the caller learns that the frame was not sent.
bool CLocalRouter::Deliver(int32_t userId, const uint8_t* frame, size_t length) {
    auto it = m_users.find(userId);
    if (it == m_users.end() || it->second.m_link->IsClosing()) return false;
    it->second.m_link->SendFrame(frame, length);
    return true;
}

const PresenceInfo* CLocalRouter::Presence(int32_t userId) const {
    auto it = m_users.find(userId);
    return it == m_users.end() ? nullptr : &it->second.m_presence;
}

void CLocalRouter::SetOnlineState(int32_t userId, uint8_t state) {
    auto it = m_users.find(userId);
    if (it != m_users.end()) it->second.m_presence.m_online = state;
}

}  // namespace zq::server
