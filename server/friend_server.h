#pragma once
// The friend server's protocol: one handler per message of the server link, named after the message.
// Transport-free: links hand in whole frames and hear nothing back but frames. Runs on the loop thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/package.h"
#include "server/client_link.h"
#include "server/router.h"
#include "server/server_counters.h"
#include "server/session.h"
#include "server/storage.h"
#include "server/ticket_table.h"

namespace zq::server {

inline constexpr int32_t kClientVersion = 2000;
inline constexpr size_t kMaxFriends = 200;
inline constexpr int kMaxOfflineLines = 500;        // per receiver
// A stranger (not the receiver's friend) may leave a few lines, and strangers together never more than a
// fifth of the box, so friends' lines always find room.
inline constexpr int kMaxOfflineLinesPerStranger = 10;
inline constexpr int kMaxOfflineLinesFromStrangers = 100;
// Lines (InstantMessage, LeaveMessage) per sender: a burst of what a person types in a few chats at once,
// then three a second on average. Far below a flood.
inline constexpr int32_t kLineBurst = 30;
inline constexpr int32_t kLinesPerSecond = 3;
// Relayed lines and acks waiting for room on one receiver's link; strangers' items only up to a quarter.
inline constexpr size_t kMaxWaitingRelayed = 100;
inline constexpr size_t kMaxWaitingFromStrangers = 25;
// Stored lines go out in frames of at most this many bytes, a few dozen UDP pieces each.
inline constexpr size_t kMaxOfflineFrameBytes = 8 * 1024;
inline constexpr size_t kMaxPendingInvitations = 100;  // per invited user

class CFriendServer {
public:
    using ClockFn = int64_t (*)();  // seconds since 1970

    CFriendServer(IStorage& storage, IRouter& router, CTicketTable& tickets, CServerCounters& counters,
                  std::string motdPath, ClockFn wallClock);

    // One whole frame from a link. Malformed frames are dropped and counted.
    void OnFrame(CClientLink& link, CPackage& frame);
    // The link ended (logout, loss, time-out, replaced): friends hear FriendOffline unless a newer link took over.
    void OnLinkClosed(CClientLink& link);

    size_t SessionCount() const { return m_sessions.size(); }

    // An unasked notice from the operator (SystemMessage, GiftNotice) to one user, or with id 0 to every
    // logged-in user. The number of users it was sent to: 0 when the one named is not online.
    size_t Push(int32_t userId, CPackage& frame);

private:
    void Dispatch(CClientLink& link, CPackage& frame);
    // The session of the link's user; none (and the frame counted as dropped) before a login.
    CSession* SessionOf(CClientLink& link);
    // The request's own user id must be the link's user.
    bool Owns(CSession& session, int32_t claimedId);
    void Send(CClientLink& link, CPackage& frame);
    bool SendTo(int32_t userId, CPackage& frame);
    void SendToOnlineFriends(const CSession& session, CPackage& frame);
    CSession* LocalSession(int32_t userId);

    void OnLoginRequest(CClientLink& link, CPackage& frame);
    void OnFriendListRequest(CSession& s, CPackage& frame);
    void OnPresenceQuery(CSession& s, CPackage& frame);
    void OnFriendRequest(CSession& s, CPackage& frame);
    void OnInvitationReply(CSession& s, CPackage& frame);
    void OnDeleteFriend(CSession& s, CPackage& frame);
    void OnEnemyListRequest(CSession& s, CPackage& frame);
    void OnAddEnemy(CSession& s, CPackage& frame);
    void OnDeleteEnemy(CSession& s, CPackage& frame);
    void OnInstantMessage(CSession& s, CPackage& frame);
    void OnHallText(CSession& s, CPackage& frame);
    void OnLeaveMessage(CSession& s, CPackage& frame);
    void OnProfileRequest(CSession& s, CPackage& frame);
    void OnSetOwnState(CSession& s, CPackage& frame);
    void OnMessageAck(CSession& s, CPackage& frame);
    void OnFriendListReady(CSession& s, CPackage& frame);
    void OnAddBack(CSession& s, CPackage& frame);
    void OnPeerEndpoint(CSession& s, CPackage& frame);

    void RefuseLogin(CClientLink& link);
    void SendPresenceOf(const CSession& subject, CClientLink& to, bool update);
    void DeliverOfflineLines(CSession& s);
    void SendMotd(CSession& s);
    // A chat line for a receiver: queued for the receiver's link when online, stored when offline or when
    // the queue is full, dropped when blacklisted or over the sender's allowance. `sequence` is the
    // InstantMessage's (none for a LeaveMessage): a stored line is acknowledged to its sender by the server,
    // a refused one is not, so the sender's client reports it as not received.
    void RelayOrStore(CSession& sender, int32_t receiverId, CPackage& frame, const StoredLine& line,
                      std::optional<int32_t> sequence);
    void StoreLine(const StoredLine& line, std::optional<int32_t> sequence);
    bool TakeLineToken(CSession& sender);
    bool ReceiverBlocks(int32_t receiverId, int32_t senderId);
    // Queues a relayed frame for a local receiver; false when its queue (or the strangers' share) is full.
    bool Enqueue(CSession& receiver, CPackage& frame, int32_t senderId, OutboxItem&& item);
    // Sends waiting frames while the link has room, and deletes stored lines whose frame was delivered.
    void Pump(int32_t userId);
    void ConfirmDelivered(CSession& s);
    void LoadStoredLines(CSession& s);
    // At the link's end: relayed lines never sent are stored for the next login.
    void SpillOutbox(CSession& s);
    // A newer login of the same user takes over the relayed frames still waiting.
    static void TakeOverOutbox(CSession& from, CSession& to);
    static size_t MaxRelayedFrame(uint32_t code);
    void FriendshipAdded(int32_t a, int32_t b);
    void FriendshipRemoved(int32_t a, int32_t b);

    IStorage& m_storage;
    IRouter& m_router;
    CTicketTable& m_tickets;
    CServerCounters& m_counters;
    std::string m_motdPath;
    ClockFn m_wallClock;
    std::unordered_map<int32_t, std::unique_ptr<CSession>> m_sessions;
};

}  // namespace zq::server
