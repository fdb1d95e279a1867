#pragma once
// Chat-line delivery: sending with acknowledgement, the pending-message check, recording of incoming lines,
// the queueing decision and the unread queue.
// Pinned calls other areas rely on (keep them): SendInstantMessage, OpenNextUnread, CheckPendingMessages,
// HasQueuedInvitationFrom, RecordIncomingLines, ShouldQueue, EnqueueUnread, Register.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "core/package.h"
#include "buddy/session_services.h"
#include "protocol/dispatcher.h"
#include "buddy/pending_message.h"
#include "buddy/unread_queue.h"

namespace zq {

class CFriendInfo;

// Owned by the main window; the pending list and the unread queue live as long as it does (the queue
// keeps its entries across reconnections). Wall time comes from the clock, the session's unless set.
class CDelivery {
public:
    using WallClock = std::function<int64_t()>;
    static constexpr int64_t kAckWaitSeconds = 60;

    // Hands the session to the chat windows, which make their windows with it.
    explicit CDelivery(ISessionServices& session);
    // Installs the dispatcher steps 1 and 4 and the handlers of codes 13, 14, 16, 21.
    void Register();

    void SendInstantMessage(int32_t friendId, const std::string& text, int32_t red, int32_t green, int32_t blue,
                            int32_t height);
    void OpenNextUnread();
    void CheckPendingMessages();
    // The duplicate-invitation filter's question: does a FriendInvitation of this inviter wait in the queue?
    bool HasQueuedInvitationFrom(int32_t inviterId) const;

    // Dispatcher step 1 for codes 13, 14 and 16: every chat line goes into its conversation's history.
    void RecordIncomingLines(CPackage& frame);
    // Dispatcher step 4; acknowledges an InstantMessage first.
    bool ShouldQueue(CPackage& frame, const CFrameOrigin& origin);
    void EnqueueUnread(CPackage& frame, const CFrameOrigin& origin);
    void AnnounceUnreadHead();

    void OnInstantMessage(CPackage& frame, const CFrameOrigin& origin);
    void OnOfflineMessages(CPackage& frame, const CFrameOrigin& origin);
    void OnLeaveMessage(CPackage& frame, const CFrameOrigin& origin);
    void OnMessageAck(CPackage& frame, const CFrameOrigin& origin);

    // Also the chat windows' clock, so one setting moves both.
    void SetWallClock(WallClock clock);

    const std::list<std::unique_ptr<CPendingMessage>>& PendingMessages() const { return m_pending; }
    const CUnreadQueue& UnreadQueue() const { return m_unread; }
    int32_t SequenceCounter() const { return m_sequence; }

private:
    int64_t Now() const { return m_wallClock ? m_wallClock() : m_session.WallSeconds(); }
    // On the record's peer connection when it is healthy and connected and the record shows online,
    // else through the server.
    void SendToUser(const CFriendInfo& record, CPackage& frame);
    void AcknowledgeInstantMessage(CPackage& frame);
    bool ChatWindowVisible(int32_t friendId);
    void StopSignalling();

    ISessionServices& m_session;
    WallClock m_wallClock;
    int32_t m_sequence = 0;
    std::list<std::unique_ptr<CPendingMessage>> m_pending;  // oldest first
    CUnreadQueue m_unread;
};

}  // namespace zq
