#pragma once
// Durable state of the friend server: users, friendships, blacklists, list versions, offline lines and
// hall sessions (tickets). The protocol code sees only this interface, so a second store (a shared
// database for several servers) is a new implementation, not a rewrite. Texts are GBK bytes, as on the wire.
// Calls are made from one thread per instance; open one instance per thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::server {

struct UserRecord {
    int32_t m_userId = 0;
    std::string m_account{};
    std::string m_passwordHash{};  // crypto_pwhash_str text; never logged or sent
    std::string m_nickname{};
    int32_t m_faceIndex = 0;
    int32_t m_membership = 0;    // 0 none, 1 to 3
    int32_t m_gender = 0;        // 0 male, otherwise female
    int32_t m_figureFlag = 0;    // 0 boy figure, otherwise girl
    int32_t m_memberExpiry = 0;  // seconds since 1970 (UTC)
    int32_t m_friendListVersion = 0;
    int32_t m_enemyListVersion = 0;
};

// One entry of a friend list or blacklist, with the listed user's public profile fields.
struct ListedUser {
    int32_t m_userId = 0;
    std::string m_account{};
    std::string m_nickname{};
    int32_t m_membership = 0;
    int32_t m_faceIndex = 0;
    bool operator==(const ListedUser&) const = default;
};

// One chat line kept for a receiver who was offline.
struct StoredLine {
    int32_t m_senderId = 0;
    int32_t m_receiverId = 0;
    std::string m_senderNickname{};
    std::string m_text{};
    int32_t m_red = 0, m_green = 0, m_blue = 0;
    int32_t m_textHeight = 0;
    int32_t m_senderFaceIndex = 0;
    int64_t m_storedAt = 0;  // seconds since 1970
    int64_t m_id = 0;        // the store's key, in arrival order (set by PeekOfflineLines)
    bool operator==(const StoredLine&) const = default;
};

// How much of a receiver's offline box one sender may fill. A stranger (not a friend of the receiver)
// gets a small share, so strangers can never take the room that friends' lines need.
struct OfflineLimits {
    int m_total = 0;         // lines per receiver
    int m_perStranger = 0;   // lines from one stranger
    int m_allStrangers = 0;  // lines from all strangers together
};

enum class OfflineStore { kStored, kBoxFull, kStrangerShareFull, kRefused };

// A ticket that /hall/login issued.
struct StoredTicket {
    int32_t m_userId = 0;
    uint32_t m_ticket = 0;
    int64_t m_lastUsed = 0;  // seconds since 1970
};

class IStorage {
public:
    virtual ~IStorage() = default;

    // Users. CreateUser returns the new id (ids start at 10001), or 0 when the account exists already.
    virtual int32_t CreateUser(const UserRecord& user) = 0;
    virtual std::optional<UserRecord> FindUser(int32_t userId) = 0;
    virtual std::optional<UserRecord> FindUserByAccount(const std::string& account) = 0;

    // Friendships are mutual: both users' lists change and both friend-list versions move on.
    // False when nothing changed (already friends / not friends / unknown user / the same user twice).
    virtual bool AddFriendship(int32_t a, int32_t b) = 0;
    virtual bool RemoveFriendship(int32_t a, int32_t b) = 0;
    virtual std::vector<ListedUser> Friends(int32_t userId) = 0;  // ordered by when they were added
    virtual int32_t FriendCount(int32_t userId) = 0;

    // The blacklist is one-sided: only the owner's list and blacklist version change.
    virtual bool AddEnemy(int32_t owner, int32_t enemy) = 0;
    virtual bool RemoveEnemy(int32_t owner, int32_t enemy) = 0;
    virtual std::vector<ListedUser> Enemies(int32_t userId) = 0;

    // Offline lines: kept in arrival order. kRefused for an unknown receiver or a failed write.
    virtual OfflineStore StoreOfflineLine(const StoredLine& line, const OfflineLimits& limits) = 0;
    // One limit for everyone, strangers included.
    bool StoreOfflineLine(const StoredLine& line, int limit) {
        return StoreOfflineLine(line, OfflineLimits{limit, limit, limit}) == OfflineStore::kStored;
    }
    // Lines are read without being removed (with their m_id), and deleted once they have been delivered:
    // a link lost midway leaves the rest for the next login. Up to `max` lines with ids above `afterId`.
    virtual std::vector<StoredLine> PeekOfflineLines(int32_t receiverId, int64_t afterId, int max) = 0;
    virtual void DeleteOfflineLines(int32_t receiverId, const std::vector<int64_t>& ids) = 0;
    // Returns and deletes every line for the receiver in one transaction.
    virtual std::vector<StoredLine> TakeOfflineLines(int32_t receiverId) = 0;

    // Hall sessions survive a restart of the server.
    virtual void SaveTicket(const StoredTicket& ticket) = 0;
    virtual void DeleteTicket(int32_t userId, uint32_t ticket) = 0;
    virtual std::vector<StoredTicket> LoadTickets(int64_t usedSince) = 0;

    // Bulk provisioning for load tests and imports: many users in one transaction, all with one password hash.
    // Returns the ids in order. AddFriendships adds mutual pairs in one transaction (pairs already there are skipped).
    virtual std::vector<int32_t> CreateUsers(const std::vector<UserRecord>& users) = 0;
    virtual void AddFriendships(const std::vector<std::pair<int32_t, int32_t>>& pairs) = 0;
};

}  // namespace zq::server
