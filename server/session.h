#pragma once
// A logged-in user as this server holds it: profile, list members and the friend requests in flight.
// Lists are kept sorted so membership tests are binary searches; a user has at most a few hundred entries.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "server/storage.h"

namespace zq::server {

class CClientLink;

// A frame waiting for room on the receiver's link: a relayed line or ack, or a frame of stored lines.
struct OutboxItem {
    std::vector<uint8_t> m_frame{};
    int32_t m_senderId = 0;  // 0 for a frame of stored lines
    bool m_fromStranger = false;
    bool m_isLine = false;      // a relayed chat line: stored if the link ends before it was sent
    std::optional<int32_t> m_sequence{};  // of an InstantMessage, for the server's ack when it is stored instead
    StoredLine m_line{};        // of a relayed chat line
    std::vector<int64_t> m_storedIds{};  // the stored lines a frame carries; deleted once it is delivered
    uint64_t m_mark = 0;                 // the link's SentMark after the frame
};

class CSession {
public:
    int32_t m_userId = 0;
    CClientLink* m_link = nullptr;
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_faceIndex = 0;
    int32_t m_membership = 0;
    std::vector<int32_t> m_friends{};
    std::vector<int32_t> m_enemies{};
    std::vector<int32_t> m_invitedBy{};     // FriendRequests delivered and not answered yet, oldest first
    std::vector<int32_t> m_acceptedFrom{};  // invitations this user accepted; the AddBack may follow

    // Frames to this user that wait for room on the link, oldest first, and the frames of stored lines
    // sent and not yet delivered. Relayed items are bounded (see CFriendServer); stored ones by the box.
    std::deque<OutboxItem> m_waiting{};
    std::deque<OutboxItem> m_inFlight{};
    size_t m_waitingRelayed = 0;
    size_t m_waitingFromStrangers = 0;
    int64_t m_storeReadUpTo = 0;  // stored lines up to this id are in the outbox already
    bool m_storeHasMore = true;

    // The lines this user may send now (a token bucket, refilled by the second).
    int32_t m_lineTokens = 0;
    int64_t m_lineTokensAt = 0;

    static bool Has(const std::vector<int32_t>& list, int32_t id) {
        return std::binary_search(list.begin(), list.end(), id);
    }
    static bool Insert(std::vector<int32_t>& list, int32_t id) {
        auto it = std::lower_bound(list.begin(), list.end(), id);
        if (it != list.end() && *it == id) return false;
        list.insert(it, id);
        return true;
    }
    static bool Erase(std::vector<int32_t>& list, int32_t id) {
        auto it = std::lower_bound(list.begin(), list.end(), id);
        if (it == list.end() || *it != id) return false;
        list.erase(it);
        return true;
    }
    bool IsFriend(int32_t id) const { return Has(m_friends, id); }
    bool IsEnemy(int32_t id) const { return Has(m_enemies, id); }
};

}  // namespace zq::server
