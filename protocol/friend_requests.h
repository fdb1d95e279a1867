#pragma once
// Friend requests: the add-friend confirmation, incoming invitations with their filter and queueing rule,
// answers, results and additions.
// Pinned calls other areas rely on (keep them): Register, OnHallAddFriend, InvitationWindowVisible.

#include <cstdint>
#include <string>

#include "core/session_services.h"

namespace zq {

class CFriendRequests {
public:
    explicit CFriendRequests(ISessionServices& session) : m_session(session) {}
    // Installs the duplicate-invitation filter and the handlers of codes 6, 7, 8, 23 and hall code 603.
    void Register() {}
    void OnHallAddFriend(int32_t userId, const std::string& name) { (void)userId, (void)name; }
    // For the queueing rule of FriendInvitation: is this inviter's invitation window open and visible?
    bool InvitationWindowVisible(int32_t inviterId) const { return (void)inviterId, false; }

private:
    ISessionServices& m_session;
};

}  // namespace zq
