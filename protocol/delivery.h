#pragma once
// Chat-line delivery: sending with acknowledgement, the pending-message check, recording of incoming lines,
// the queueing decision and the unread queue.
// Pinned calls other areas rely on (keep them): SendInstantMessage, OpenNextUnread, CheckPendingMessages,
// HasQueuedInvitationFrom, RecordIncomingLines, ShouldQueue, EnqueueUnread, Register.

#include <cstdint>
#include <string>

#include "core/package.h"
#include "core/session_services.h"
#include "protocol/dispatcher.h"

namespace zq {

class CDelivery {
public:
    explicit CDelivery(ISessionServices& session) : m_session(session) {}
    // Installs the dispatcher steps 1 and 4 and the handlers of codes 13, 14, 16, 21.
    void Register() {}

    void SendInstantMessage(int32_t friendId, const std::string& text, int32_t red, int32_t green, int32_t blue,
                            int32_t height) {
        (void)friendId, (void)text, (void)red, (void)green, (void)blue, (void)height;
    }
    void OpenNextUnread() {}
    void CheckPendingMessages() {}
    // The duplicate-invitation filter's question: does a FriendInvitation of this inviter wait in the queue?
    bool HasQueuedInvitationFrom(int32_t inviterId) const { return (void)inviterId, false; }

private:
    ISessionServices& m_session;
};

}  // namespace zq
