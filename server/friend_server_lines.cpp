// Chat lines through the friend server: relayed lines and acks wait in the receiver's outbox and leave as
// the link has room, stored lines are read without being removed and deleted only once their frame was
// delivered, and every sender is held to an allowance so that no one can flood another user off the air.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "protocol/messages.h"
#include "server/friend_server.h"

namespace zq::server {

namespace {
// The string of a frame: a 16-bit count and at most 512 bytes (longer texts are cut by the sender).
constexpr size_t kMaxStringField = 2 + kMaxStringBytes;

std::vector<uint8_t> Bytes(CPackage& frame) {
    const uint8_t* data = frame.Finish();
    return std::vector<uint8_t>(data, data + frame.Length());
}

size_t EncodedSize(const StoredLine& l) {
    return 4 + 4 + 2 + l.m_senderNickname.size() + 8 + 2 + l.m_text.size() + 5 * 4;
}
}  // namespace

size_t CFriendServer::MaxRelayedFrame(uint32_t code) {
    switch (code) {
        // ids, nickname, text, colour and height, sequence number, face index
        case msgcode::kInstantMessage: return kFrameHeaderSize + 8 + 2 * kMaxStringField + 4 * 4 + 4 + 4;
        // ids, nickname, text, colour and height
        case msgcode::kLeaveMessage: return kFrameHeaderSize + 8 + 2 * kMaxStringField + 4 * 4;
        case msgcode::kMessageAck: return kFrameHeaderSize + 3 * 4;
        default: return 0;  // not relayed as it came
    }
}

bool CFriendServer::ReceiverBlocks(int32_t receiverId, int32_t senderId) {
    if (CSession* r = LocalSession(receiverId)) return r->IsEnemy(senderId);
    for (const ListedUser& e : m_storage.Enemies(receiverId))
        if (e.m_userId == senderId) return true;
    return false;
}

bool CFriendServer::TakeLineToken(CSession& sender) {
    const int64_t now = m_wallClock();
    if (sender.m_lineTokensAt == 0) {
        sender.m_lineTokens = kLineBurst;
    } else if (now > sender.m_lineTokensAt) {
        const int64_t refill = (now - sender.m_lineTokensAt) * kLinesPerSecond;
        sender.m_lineTokens = int32_t(std::min<int64_t>(kLineBurst, sender.m_lineTokens + refill));
    }
    sender.m_lineTokensAt = now;
    if (sender.m_lineTokens <= 0) return false;
    --sender.m_lineTokens;
    return true;
}

void CFriendServer::RelayOrStore(CSession& sender, int32_t receiverId, CPackage& frame, const StoredLine& line,
                                 std::optional<int32_t> sequence) {
    if (receiverId == sender.m_userId) return;
    if (ReceiverBlocks(receiverId, sender.m_userId)) {
        ++m_counters.m_droppedBlacklisted;
        return;
    }
    if (!TakeLineToken(sender)) {
        ++m_counters.m_linesRateLimited;
        return;
    }
    if (CSession* r = LocalSession(receiverId)) {
        OutboxItem item;
        item.m_isLine = true;
        item.m_sequence = sequence;
        item.m_line = line;
        if (Enqueue(*r, frame, sender.m_userId, std::move(item))) {
            ++m_counters.m_relayed;
            Pump(receiverId);
            return;
        }
        // The oldest waiting lines are kept; this one goes to the box and follows once the queue drained.
        ++m_counters.m_relayQueueFull;
        r->m_storeHasMore = true;
    } else if (m_router.Deliver(receiverId, frame.Data(), frame.Length())) {  // online on another server
        ++m_counters.m_relayed;
        return;
    }
    StoreLine(line, sequence);
}

void CFriendServer::StoreLine(const StoredLine& line, std::optional<int32_t> sequence) {
    if (!m_storage.FindUser(line.m_receiverId)) return;
    const OfflineLimits limits{kMaxOfflineLines, kMaxOfflineLinesPerStranger, kMaxOfflineLinesFromStrangers};
    if (m_storage.StoreOfflineLine(line, limits) != OfflineStore::kStored) {
        ++m_counters.m_offlineRefused;
        return;
    }
    ++m_counters.m_offlineStored;
    if (CSession* r = LocalSession(line.m_receiverId)) r->m_storeHasMore = true;
    // The server has taken the line on: the sender's client is not to report it as lost.
    if (sequence) SendTo(line.m_senderId, *MessageAck{line.m_receiverId, line.m_senderId, *sequence}.Encode());
}

bool CFriendServer::Enqueue(CSession& r, CPackage& frame, int32_t senderId, OutboxItem&& item) {
    if (!r.m_link || r.m_link->IsClosing()) return false;
    const bool stranger = !r.IsFriend(senderId);
    if (r.m_waitingRelayed >= kMaxWaitingRelayed) return false;
    if (stranger && r.m_waitingFromStrangers >= kMaxWaitingFromStrangers) return false;
    item.m_frame = std::vector<uint8_t>(frame.Data(), frame.Data() + frame.Length());
    item.m_senderId = senderId;
    item.m_fromStranger = stranger;
    ++r.m_waitingRelayed;
    if (stranger) ++r.m_waitingFromStrangers;
    r.m_waiting.push_back(std::move(item));
    return true;
}

void CFriendServer::ConfirmDelivered(CSession& s) {
    while (!s.m_inFlight.empty() && s.m_link->Delivered(s.m_inFlight.front().m_mark)) {
        const OutboxItem& done = s.m_inFlight.front();
        m_storage.DeleteOfflineLines(s.m_userId, done.m_storedIds);
        m_counters.m_offlineDelivered += int64_t(done.m_storedIds.size());
        s.m_inFlight.pop_front();
    }
}

void CFriendServer::Pump(int32_t userId) {
    for (;;) {
        CSession* s = LocalSession(userId);
        if (!s || !s->m_link || s->m_link->IsClosing()) return;
        CClientLink& link = *s->m_link;
        ConfirmDelivered(*s);
        if (s->m_waiting.empty() && s->m_storeHasMore) LoadStoredLines(*s);
        if (s->m_waiting.empty()) return;
        if (s->m_waiting.front().m_frame.size() > link.SendRoom()) return;  // the next ack or write brings us back
        OutboxItem item = std::move(s->m_waiting.front());
        s->m_waiting.pop_front();
        if (item.m_senderId != 0) {
            --s->m_waitingRelayed;
            if (item.m_fromStranger) --s->m_waitingFromStrangers;
        }
        link.SendFrame(item.m_frame.data(), item.m_frame.size());
        if (item.m_storedIds.empty()) continue;
        // Sending may have ended the link and with it the session.
        if (LocalSession(userId) != s || link.IsClosing()) return;
        item.m_mark = link.SentMark();
        item.m_frame = {};
        s->m_inFlight.push_back(std::move(item));
    }
}

void CFriendServer::LoadStoredLines(CSession& s) {
    std::vector<StoredLine> lines = m_storage.PeekOfflineLines(s.m_userId, s.m_storeReadUpTo, kMaxOfflineLines);
    s.m_storeHasMore = lines.size() >= size_t(kMaxOfflineLines);
    if (lines.empty()) return;
    s.m_storeReadUpTo = lines.back().m_id;
    // Frames per friend, friends in the order their first line arrived, lines in arrival order; a friend
    // with many lines gets several frames, each small enough to fit the receiver's window many times over.
    std::vector<int32_t> order;
    std::unordered_map<int32_t, std::vector<const StoredLine*>> bySender;
    for (const StoredLine& l : lines) {
        auto [it, inserted] = bySender.try_emplace(l.m_senderId);
        if (inserted) order.push_back(l.m_senderId);
        it->second.push_back(&l);
    }
    for (int32_t sender : order) {
        const std::vector<const StoredLine*>& group = bySender[sender];
        size_t i = 0;
        while (i < group.size()) {
            OfflineMessages frame;
            frame.m_friendId = sender;
            OutboxItem item;
            size_t bytes = kFrameHeaderSize + 8;
            while (i < group.size() && (frame.m_lines.empty() || bytes + EncodedSize(*group[i]) <= kMaxOfflineFrameBytes)) {
                const StoredLine& l = *group[i++];
                bytes += EncodedSize(l);
                frame.m_lines.push_back({l.m_senderId, l.m_receiverId, l.m_senderNickname, uint64_t(l.m_storedAt),
                                         l.m_text, l.m_red, l.m_green, l.m_blue, l.m_textHeight, l.m_senderFaceIndex});
                item.m_storedIds.push_back(l.m_id);
            }
            item.m_frame = Bytes(*frame.Encode());
            s.m_waiting.push_back(std::move(item));
        }
    }
}

void CFriendServer::DeliverOfflineLines(CSession& s) {
    s.m_storeHasMore = true;
    Pump(s.m_userId);
}

void CFriendServer::SpillOutbox(CSession& s) {
    for (const OutboxItem& item : s.m_waiting)
        if (item.m_isLine) StoreLine(item.m_line, item.m_sequence);
    s.m_waiting.clear();
}

void CFriendServer::TakeOverOutbox(CSession& from, CSession& to) {
    for (OutboxItem& item : from.m_waiting) {
        if (item.m_senderId == 0) continue;  // stored lines are read again from the box
        ++to.m_waitingRelayed;
        if (item.m_fromStranger) ++to.m_waitingFromStrangers;
        to.m_waiting.push_back(std::move(item));
    }
    from.m_waiting.clear();
}

void CFriendServer::OnInstantMessage(CSession& s, CPackage& frame) {
    const InstantMessage m = InstantMessage::Decode(frame);
    if (!Owns(s, m.m_senderId)) return;
    StoredLine line{m.m_senderId, m.m_receiverId, m.m_senderNickname, m.m_text, m.m_red, m.m_green,
                    m.m_blue,     m.m_textHeight, m.m_senderFaceIndex, m_wallClock()};
    RelayOrStore(s, m.m_receiverId, frame, line, m.m_sequence);
}

void CFriendServer::OnLeaveMessage(CSession& s, CPackage& frame) {
    const LeaveMessage m = LeaveMessage::Decode(frame);
    if (!Owns(s, m.m_senderId)) return;
    StoredLine line{m.m_senderId, m.m_addresseeId, m.m_senderNickname, m.m_text,  m.m_red, m.m_green,
                    m.m_blue,     m.m_textHeight,  s.m_faceIndex,      m_wallClock()};
    RelayOrStore(s, m.m_addresseeId, frame, line, std::nullopt);
}

void CFriendServer::OnMessageAck(CSession& s, CPackage& frame) {
    const MessageAck a = MessageAck::Decode(frame);
    if (!Owns(s, a.m_ackerId)) return;
    if (CSession* r = LocalSession(a.m_senderId)) {
        if (!Enqueue(*r, frame, s.m_userId, OutboxItem{})) {
            ++m_counters.m_acksDropped;
            return;
        }
        ++m_counters.m_relayed;
        Pump(a.m_senderId);
        return;
    }
    if (m_router.Deliver(a.m_senderId, frame.Data(), frame.Length())) ++m_counters.m_relayed;
}

}  // namespace zq::server
