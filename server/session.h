#pragma once
// A logged-in user as this server holds it: profile, list members and the friend requests in flight.
// Lists are kept sorted so membership tests are binary searches; a user has at most a few hundred entries.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zq::server {

class CClientLink;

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
