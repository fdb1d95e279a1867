/*
 * Turns each frame that arrives on a client link into storage changes, session changes and frames
 * to other users. OnFrame hands the frame to Dispatch, which accepts a login request on a link
 * without a session and asks for a session bound to that very link for the rest. The handlers then
 * compare the user id claimed in the frame with the session's own before they act. Answers to the
 * sender go straight to its link, while notices to other users mostly go through the router. A
 * login ties link, router and session together and copies the friend and enemy ids into the
 * session. Handlers that change those lists in storage must change the copies too, and
 * OnLinkClosed takes the ties apart again.
 */
#include "server/friend_server.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/gbk_text.h"
#include "protocol/messages.h"

namespace zq::server {

namespace {
// Ids in ascending order whatever order storage gives: users 7, 3, 5 become 3, 5, 7. The result
// becomes a session's m_friends or m_enemies.
std::vector<int32_t> SortedIds(const std::vector<ListedUser>& users) {
    std::vector<int32_t> ids;
    ids.reserve(users.size());
    for (const auto& u : users) ids.push_back(u.m_userId);
    std::sort(ids.begin(), ids.end());
    return ids;
}
// Keeps the order of storage, unlike SortedIds. The entry is filled by position, so the values
// must follow the field order of FriendListEntry.
std::vector<FriendListEntry> Entries(const std::vector<ListedUser>& users) {
    std::vector<FriendListEntry> out;
    out.reserve(users.size());
    for (const auto& u : users) out.push_back({u.m_userId, u.m_account, u.m_nickname, u.m_membership, u.m_faceIndex});
    return out;
}
}  // namespace

CFriendServer::CFriendServer(IStorage& storage, IRouter& router, CTicketTable& tickets, CServerCounters& counters,
                             std::string motdPath, ClockFn wallClock)
    : m_storage(storage),
      m_router(router),
      m_tickets(tickets),
      m_counters(counters),
      m_motdPath(std::move(motdPath)),
      m_wallClock(wallClock) {}


// A PackageError costs only this frame; the link stays open. The handlers here decode before they
// change anything, so a frame that fails to decode leaves nothing half done.
void CFriendServer::OnFrame(CClientLink& link, CPackage& frame) {
    try {
        Dispatch(link, frame);
    } catch (const PackageError&) {
        ++m_counters.m_droppedMalformed;
    }
}

void CFriendServer::Dispatch(CClientLink& link, CPackage& frame) {
    // Must come before the session lookup: a link has no session until its login succeeds, so
    // SessionOf would drop the request.
    if (frame.Code() == msgcode::kLoginRequest) return OnLoginRequest(link, frame);
    CSession* s = SessionOf(link);
    if (!s) return;
    // A relayed frame larger than its message can be would only fill the receiver's window.
    if (const size_t max = MaxRelayedFrame(frame.Code()); max != 0 && frame.Length() > max) {
        // A maximum of 0 means no limit for this code, and a frame of exactly the maximum length
        // still passes.
        ++m_counters.m_droppedOversized;
        return;
    }
    switch (frame.Code()) {
        case msgcode::kFriendListRequest: return OnFriendListRequest(*s, frame);
        case msgcode::kPresenceQuery: return OnPresenceQuery(*s, frame);
        case msgcode::kFriendRequest: return OnFriendRequest(*s, frame);
        case msgcode::kInvitationReply: return OnInvitationReply(*s, frame);
        case msgcode::kDeleteFriend: return OnDeleteFriend(*s, frame);
        case msgcode::kEnemyListRequest: return OnEnemyListRequest(*s, frame);
        case msgcode::kAddEnemy: return OnAddEnemy(*s, frame);
        case msgcode::kDeleteEnemy: return OnDeleteEnemy(*s, frame);
        case msgcode::kInstantMessage: return OnInstantMessage(*s, frame);
        case msgcode::kHallText: return OnHallText(*s, frame);
        case msgcode::kLeaveMessage: return OnLeaveMessage(*s, frame);
        case msgcode::kProfileRequest: return OnProfileRequest(*s, frame);
        case msgcode::kSetOwnState: return OnSetOwnState(*s, frame);
        case msgcode::kMessageAck: return OnMessageAck(*s, frame);
        case msgcode::kFriendListReady: return OnFriendListReady(*s, frame);
        case msgcode::kAddBack: return OnAddBack(*s, frame);
        case msgcode::kPeerEndpoint: return OnPeerEndpoint(*s, frame);
        default: return;  // codes a client never sends
    }
}

// Both directions must agree: the link names the user, and the user's session names this link. An
// id alone is not enough, because a newer login may have given the session to another link. A
// failure is counted here, so callers just return.
CSession* CFriendServer::SessionOf(CClientLink& link) {
    if (link.m_userId != 0) {
        CSession* s = LocalSession(link.m_userId);
        if (s && s->m_link == &link) return s;
    }
    ++m_counters.m_droppedUnauthenticated;
    return nullptr;
}

// A session of user 7 that sends a frame claiming user 9 gets false and is counted. Callers then
// drop the frame without an answer.
bool CFriendServer::Owns(CSession& session, int32_t claimedId) {
    if (claimedId == session.m_userId) return true;
    ++m_counters.m_droppedSpoofed;
    return false;
}

// None when the map holds no session for the id. The pointer lives only as long as the map entry,
// which a new login replaces and the link's end erases.
CSession* CFriendServer::LocalSession(int32_t userId) {
    auto it = m_sessions.find(userId);
    return it == m_sessions.end() ? nullptr : it->second.get();
}

// Goes to the given link, not through the router, so it also works before a session exists, as for
// a refused login.
void CFriendServer::Send(CClientLink& link, CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    link.SendFrame(bytes, frame.Length());
}

bool CFriendServer::SendTo(int32_t userId, CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    return m_router.Deliver(userId, bytes, frame.Length());
}

// The frame is finished once and the same bytes go to each friend. Delivery results are ignored,
// since a friend may well be offline.
void CFriendServer::SendToOnlineFriends(const CSession& session, CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    for (int32_t id : session.m_friends) m_router.Deliver(id, bytes, frame.Length());
}

// ---- login and the link's end ----------------------------------------------------------------------

void CFriendServer::RefuseLogin(CClientLink& link) {
    // Leaves the link open with its user id at 0, so the client may try again on it. Too many
    // attempts, a bad ticket and an unknown user all get this same answer.
    ++m_counters.m_loginsRefused;
    LoginReply reply;
    reply.m_result = 1;
    Send(link, *reply.Encode());
}

void CFriendServer::OnLoginRequest(CClientLink& link, CPackage& frame) {
    const LoginRequest request = LoginRequest::Decode(frame);
    if (link.m_userId != 0) {  // one login per link
        ++m_counters.m_droppedSpoofed;
        return;
    }
    // Checked before an attempt is begun, so an outdated client neither uses its ticket nor counts
    // as a refused login.
    if (request.m_clientVersion != kClientVersion) {
        Send(link, *VersionError{}.Encode());
        return;
    }
    const int64_t now = m_wallClock();
    // Limited per source address and user id together: someone else's wrong tickets never lock the user out.
    const std::string key = "id:" + std::to_string(request.m_userId);
    if (!m_tickets.BeginAttempt(link.RemoteAddress(), key, now)) return RefuseLogin(link);
    // The attempt is begun before the ticket is tried and marked as succeeded only after the
    // ticket was accepted. The cast keeps the low 32 bits of the hall value: -1 becomes
    // 4294967295.
    if (!m_tickets.Use(request.m_userId, uint32_t(request.m_hallValue), now)) return RefuseLogin(link);
    m_tickets.AttemptSucceeded(link.RemoteAddress(), key);
    const std::optional<UserRecord> user = m_storage.FindUser(request.m_userId);
    if (!user) return RefuseLogin(link);

    auto session = std::make_unique<CSession>();
    session->m_userId = user->m_userId;
    session->m_link = &link;
    session->m_account = user->m_account;
    session->m_nickname = user->m_nickname;
    session->m_faceIndex = user->m_faceIndex;
    session->m_membership = user->m_membership;
    // Later friend and enemy checks read these copies instead of asking storage for each frame.
    session->m_friends = SortedIds(m_storage.Friends(user->m_userId));
    session->m_enemies = SortedIds(m_storage.Enemies(user->m_userId));

    PresenceInfo presence;
    presence.m_nickname = user->m_nickname;
    if (link.IsUdp()) {
        // Over UDP the endpoint the server sees is announced to friends; over TCP there is no UDP
        // port to give, so the port is 0.
        presence.m_peerAddress = link.RemoteAddress();
        presence.m_peerPort = link.RemotePort();
    } else {
        // The client's own claim, cut to 15 characters, the length of the longest dotted IPv4
        // address such as 255.255.255.255.
        presence.m_peerAddress = request.m_localAddress.substr(0, 15);
        presence.m_peerPort = 0;
    }

    link.m_userId = user->m_userId;
    CClientLink* previous = m_router.Attach(user->m_userId, link, presence);
    // Friends never saw a replaced user go offline, so further down they get an update instead of
    // an online notice.
    const bool replaced = previous != nullptr;
    if (previous) {
        previous->m_userId = 0;  // its end is no longer this user's logout
        previous->Close();
    }
    // The reference stays valid after the pointer moves into the map, because the session object
    // itself does not move.
    CSession& s = *session;
    // The old session is still in the map, since OnLinkClosed ignores a link whose id is 0. Its
    // outbox must be taken over before the map entry is overwritten below, which destroys it.
    if (CSession* old = LocalSession(user->m_userId)) TakeOverOutbox(*old, s);
    // The user id is read when the callback runs, not captured now: a link that was replaced has
    // id 0 by then and pumps nothing.
    link.m_onRoom = [this](CClientLink& l) {
        if (l.m_userId != 0) Pump(l.m_userId);
    };
    m_sessions[user->m_userId] = std::move(session);
    ++m_counters.m_logins;
    // Taken from the router rather than counted up, so a login that replaces another does not
    // count the user twice.
    m_counters.m_online = int64_t(m_router.OnlineCount());

    LoginReply reply;
    reply.m_result = 0;
    reply.m_listUserId = user->m_userId;
    reply.m_account = user->m_account;
    reply.m_nickname = user->m_nickname;
    reply.m_membership = user->m_membership;
    reply.m_faceIndex = user->m_faceIndex;
    reply.m_friendListVersion = user->m_friendListVersion;
    reply.m_figureFlag = user->m_figureFlag;
    reply.m_memberExpiry = user->m_memberExpiry;
    reply.m_gender = user->m_gender;
    reply.m_enemyListVersion = user->m_enemyListVersion;
    // Sent ahead of the presences, the notice and the stored lines, so the client learns first
    // that it is logged in.
    Send(link, *reply.Encode());

    // Only the friends hear of this user here. The user hears of its friends once its client
    // reports the list ready, in OnFriendListReady.
    for (int32_t id : s.m_friends) {
        CSession* f = LocalSession(id);
        if (f && f->m_link && !f->m_link->IsClosing()) SendPresenceOf(s, *f->m_link, replaced);
    }
    SendMotd(s);
    DeliverOfflineLines(s);
}

// Reads the router's presence, not the session, so a state set through OnSetOwnState is included.
// Nothing is sent when the router has no presence for the subject.
void CFriendServer::SendPresenceOf(const CSession& subject, CClientLink& to, bool update) {
    const PresenceInfo* p = m_router.Presence(subject.m_userId);
    if (!p) return;
    std::unique_ptr<CPackage> frame;
    if (update) {
        frame = FriendUpdate{subject.m_userId, p->m_nickname, p->m_peerAddress, p->m_peerPort, p->m_online, ""}.Encode();
    } else {
        frame = FriendOnline{subject.m_userId, p->m_nickname, p->m_peerAddress, p->m_peerPort, p->m_online, ""}.Encode();
    }
    Send(to, *frame);
}

void CFriendServer::SendMotd(CSession& s) {
    // Read anew at each login, so an edited file takes effect without a restart. A file that
    // cannot be opened just means no notice.
    std::ifstream in(m_motdPath, std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    std::string utf8 = text.str();
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.pop_back();
    // Only line ends at the very end were cut: "Hello\r\n" becomes "Hello", while breaks inside
    // the text stay. A file of nothing but line ends sends nothing.
    if (utf8.empty()) return;
    Send(*s.m_link, *SystemMessage{Utf8ToGbk(utf8)}.Encode());
}

void CFriendServer::OnLinkClosed(CClientLink& link) {
    const int32_t userId = link.m_userId;
    // Cleared first, so a second call for the same link returns at the check below.
    link.m_userId = 0;
    if (userId == 0) return;
    // False means the link is no longer the user's current one; the session then belongs to a
    // newer link and must stay.
    if (!m_router.Detach(userId, link)) return;
    auto it = m_sessions.find(userId);
    if (it == m_sessions.end()) return;
    // Moved out before the erase so it outlives its map entry. The sends below may close other
    // links and come back into this method, and by then the map no longer holds this user.
    std::unique_ptr<CSession> s = std::move(it->second);
    m_sessions.erase(it);
    m_counters.m_online = int64_t(m_router.OnlineCount());
    SpillOutbox(*s);
    SendToOnlineFriends(*s, *FriendOffline{userId}.Encode());
}

// ---- lists ---------------------------------------------------------------------------------------

void CFriendServer::OnFriendListRequest(CSession& s, CPackage& frame) {
    if (!Owns(s, FriendListRequest::Decode(frame).m_userId)) return;
    const std::optional<UserRecord> user = m_storage.FindUser(s.m_userId);
    if (!user) return;
    const std::vector<ListedUser> friends = m_storage.Friends(s.m_userId);
    // The copy is refreshed from the same list that is sent, so later friend checks agree with
    // what the client shows.
    s.m_friends = SortedIds(friends);
    Send(*s.m_link, *FriendListReply{user->m_friendListVersion, Entries(friends)}.Encode());
}

void CFriendServer::OnEnemyListRequest(CSession& s, CPackage& frame) {
    if (!Owns(s, EnemyListRequest::Decode(frame).m_userId)) return;
    const std::optional<UserRecord> user = m_storage.FindUser(s.m_userId);
    if (!user) return;
    const std::vector<ListedUser> enemies = m_storage.Enemies(s.m_userId);
    // As with friends, the session's copy and the reply come from one read of storage.
    s.m_enemies = SortedIds(enemies);
    Send(*s.m_link, *EnemyListReply{user->m_enemyListVersion, Entries(enemies)}.Encode());
}

void CFriendServer::OnFriendListReady(CSession& s, CPackage& frame) {
    if (!Owns(s, FriendListReady::Decode(frame).m_userId)) return;
    // The counterpart of the loop at login: here the user learns which friends are online. Friends
    // without a session are passed over in silence.
    for (int32_t id : s.m_friends) {
        CSession* f = LocalSession(id);
        if (f) SendPresenceOf(*f, *s.m_link, false);
    }
}

void CFriendServer::OnPresenceQuery(CSession& s, CPackage& frame) {
    const PresenceQuery q = PresenceQuery::Decode(frame);
    // Owns runs first and counts a false id; a question about someone who is not a friend is
    // dropped uncounted.
    if (!Owns(s, q.m_userId) || !s.IsFriend(q.m_friendId)) return;
    CSession* f = LocalSession(q.m_friendId);
    if (f) SendPresenceOf(*f, *s.m_link, false);
}

// Updates only the copies of users with a session; anyone else loads the list from storage at the
// next login. The caller must have changed storage already.
void CFriendServer::FriendshipAdded(int32_t a, int32_t b) {
    if (CSession* s = LocalSession(a)) CSession::Insert(s->m_friends, b);
    if (CSession* s = LocalSession(b)) CSession::Insert(s->m_friends, a);
}

void CFriendServer::FriendshipRemoved(int32_t a, int32_t b) {
    if (CSession* s = LocalSession(a)) CSession::Erase(s->m_friends, b);
    if (CSession* s = LocalSession(b)) CSession::Erase(s->m_friends, a);
}

void CFriendServer::OnDeleteFriend(CSession& s, CPackage& frame) {
    const DeleteFriend d = DeleteFriend::Decode(frame);
    if (!Owns(s, d.m_userId)) return;
    // When storage removed nothing, the copies stay as they are and the other user is not told.
    if (!m_storage.RemoveFriendship(s.m_userId, d.m_friendId)) return;
    FriendshipRemoved(s.m_userId, d.m_friendId);
    SendTo(d.m_friendId, *FriendRemoved{0, s.m_userId}.Encode());
}

void CFriendServer::OnAddEnemy(CSession& s, CPackage& frame) {
    const AddEnemy a = AddEnemy::Decode(frame);
    // Nobody can be put on their own enemy list.
    if (!Owns(s, a.m_userId) || a.m_enemyId == s.m_userId) return;
    if (m_storage.AddEnemy(s.m_userId, a.m_enemyId)) CSession::Insert(s.m_enemies, a.m_enemyId);
}

void CFriendServer::OnDeleteEnemy(CSession& s, CPackage& frame) {
    const DeleteEnemy d = DeleteEnemy::Decode(frame);
    if (!Owns(s, d.m_userId)) return;
    if (m_storage.RemoveEnemy(s.m_userId, d.m_enemyId)) CSession::Erase(s.m_enemies, d.m_enemyId);
}

// ---- friend requests -------------------------------------------------------------------------------

void CFriendServer::OnFriendRequest(CSession& s, CPackage& frame) {
    const FriendRequest r = FriendRequest::Decode(frame);
    if (!Owns(s, r.m_userId) || r.m_targetId == s.m_userId) return;
    // The first reason that applies wins: 1 already a friend, 2 on the sender's own enemy list, 3
    // no session, 4 the target's friend list is full. The check for a missing target must stay
    // ahead of the one that reads its friends.
    int32_t result = 0;
    CSession* target = LocalSession(r.m_targetId);
    if (s.IsFriend(r.m_targetId)) {
        result = 1;
    } else if (s.IsEnemy(r.m_targetId)) {
        result = 2;
    } else if (!target) {
        result = 3;
    } else if (target->m_friends.size() >= kMaxFriends) {
        result = 4;
    }
    if (result != 0) {
        Send(*s.m_link, *AddFriendResult{result}.Encode());
        return;
    }
    // The inviter's identity comes from the server's records, not from what the client claims.
    const PresenceInfo* p = m_router.Presence(s.m_userId);
    FriendInvitation invitation{s.m_userId,   r.m_targetId,     s.m_nickname,       r.m_targetName, s.m_account,
                                s.m_membership, s.m_faceIndex, uint8_t(p ? p->m_online : 1), r.m_requestText};
    // Kept in the order they came (a repeated request counts as new): a full list forgets the oldest.
    std::vector<int32_t>& pending = target->m_invitedBy;
    // With 5, 8, 9 pending, a repeat from 5 gives 8, 9, 5. Removing the repeat before the size
    // check means it never pushes out someone else's request from a full list.
    pending.erase(std::remove(pending.begin(), pending.end(), s.m_userId), pending.end());
    if (pending.size() >= kMaxPendingInvitations) pending.erase(pending.begin());
    pending.push_back(s.m_userId);
    Send(*target->m_link, *invitation.Encode());
}

void CFriendServer::OnInvitationReply(CSession& s, CPackage& frame) {
    const InvitationReply r = InvitationReply::Decode(frame);
    if (!Owns(s, r.m_invitedId)) return;
    // Only an answer to a request this user really received is passed on: the inviter's client adds
    // whoever an accepted result names.
    const auto pending = std::find(s.m_invitedBy.begin(), s.m_invitedBy.end(), r.m_inviterId);
    if (pending == s.m_invitedBy.end()) {
        ++m_counters.m_droppedSpoofed;
        return;
    }
    // Used up by either answer, so a second reply to the same request is dropped and counted.
    s.m_invitedBy.erase(pending);
    const bool accepted = r.m_answer != 0;
    if (accepted) {
        // Storage may report no new friendship because the two are friends already; then the
        // result still goes out. Otherwise the reply ends here and the inviter hears nothing.
        if (!m_storage.AddFriendship(r.m_inviterId, s.m_userId) && !s.IsFriend(r.m_inviterId)) return;
        FriendshipAdded(r.m_inviterId, s.m_userId);
        // Remembers the acceptance, which OnAddBack demands and uses up.
        CSession::Insert(s.m_acceptedFrom, r.m_inviterId);
    }
    const PresenceInfo* p = m_router.Presence(s.m_userId);
    InvitationResult result{r.m_inviterId,  s.m_userId,      r.m_inviterNickname,       s.m_nickname, s.m_account,
                            s.m_membership, s.m_faceIndex, uint8_t(p ? p->m_online : 1), uint8_t(accepted ? 1 : 0)};
    // A refusal is passed on too, with the answer reduced to 0 or 1.
    SendTo(r.m_inviterId, *result.Encode());
}

void CFriendServer::OnAddBack(CSession& s, CPackage& frame) {
    const AddBack a = AddBack::Decode(frame);
    if (!Owns(s, a.m_userId)) return;
    // Erase doubles as the check: it succeeds only if the id was there, so each acceptance allows
    // one add-back.
    if (!CSession::Erase(s.m_acceptedFrom, a.m_inviterId)) {
        ++m_counters.m_droppedSpoofed;
        return;
    }
    const std::optional<UserRecord> inviter = m_storage.FindUser(a.m_inviterId);
    if (!inviter) return;
    Send(*s.m_link, *FriendAdded{0, inviter->m_userId, inviter->m_nickname, inviter->m_membership,
                                 inviter->m_faceIndex}.Encode());
}

void CFriendServer::OnHallText(CSession&, CPackage& frame) {
    // Decoding still matters: a malformed text throws, and OnFrame counts it.
    HallText::Decode(frame);  // the hall's text reaches the server; nothing answers it
}

// ---- profile, state, endpoints ---------------------------------------------------------------------

void CFriendServer::OnProfileRequest(CSession& s, CPackage& frame) {
    const ProfileRequest r = ProfileRequest::Decode(frame);
    // Checks who is asking, not whose profile is wanted; an unknown profile id gets no answer.
    if (!Owns(s, r.m_userId)) return;
    const std::optional<UserRecord> u = m_storage.FindUser(r.m_profileUserId);
    if (!u) return;
    Send(*s.m_link, *ProfileReply{0,           u->m_userId,    u->m_gender,     u->m_account, u->m_nickname, 0,
                                  u->m_figureFlag, u->m_faceIndex, u->m_membership, u->m_memberExpiry}
                         .Encode());
}

void CFriendServer::OnSetOwnState(CSession& s, CPackage& frame) {
    const SetOwnState st = SetOwnState::Decode(frame);
    if (!Owns(s, st.m_userId)) return;
    // Any value but 0 counts as 1, so 5 is stored and announced as 1.
    const uint8_t state = st.m_state ? 1 : 0;
    // The router is updated before friends are told, so presences sent later carry the same state.
    m_router.SetOnlineState(s.m_userId, state);
    SendToOnlineFriends(s, *FriendState{s.m_userId, state}.Encode());
}

void CFriendServer::OnPeerEndpoint(CSession& s, CPackage& frame) {
    const PeerEndpointFromClient e = PeerEndpointFromClient::Decode(frame);
    if (!Owns(s, e.m_userId)) return;
    if (!s.IsFriend(e.m_friendId)) {
        ++m_counters.m_droppedSpoofed;
        return;
    }
    // The sender's id comes from the session, while address and port are passed on as the client
    // gave them.
    SendTo(e.m_friendId, *PeerEndpointFromServer{0, s.m_userId, e.m_publicAddress, e.m_publicPort}.Encode());
}

// ---- operator notices ----------------------------------------------------------------------------

size_t CFriendServer::Push(int32_t userId, CPackage& frame) {
    // Id 0 means everyone with a session; any other id yields 1 if it was delivered and 0 if not.
    if (userId != 0) return SendTo(userId, frame) ? 1 : 0;
    // The ids first: a link that overflows on this send may close, and its session leave the map, at once.
    std::vector<int32_t> online;
    online.reserve(m_sessions.size());
    for (const auto& entry : m_sessions) online.push_back(entry.first);
    const uint8_t* bytes = frame.Finish();
    size_t reached = 0;
    // Counts successful deliveries, not sessions: with three ids collected and one delivery
    // failing, the result is 2.
    for (int32_t id : online) reached += m_router.Deliver(id, bytes, frame.Length()) ? 1 : 0;
    return reached;
}

}  // namespace zq::server
