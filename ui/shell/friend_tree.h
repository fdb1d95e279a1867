#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ports/event_loop.h"
#include "protocol/friend_info.h"

namespace zq {

enum class FriendGroup { kFriends, kEnemies };

// A row of the tree: a group header (no record) or a member of the group.
struct FriendTreeItem {
    FriendGroup m_group = FriendGroup::kFriends;
    const CFriendInfo* m_record = nullptr;
    bool operator==(const FriendTreeItem&) const = default;
};

// What shows the tree. It reads everything it paints from CFriendTree (groups in order, expansion,
// header texts, selection) and is told when any of that changed.
class IFriendTreeView {
public:
    virtual ~IFriendTreeView() = default;
    virtual void Refresh() = 0;
};

// The friend group and the blacklist group: the owner of every CFriendInfo the client knows, a user id
// at most once in the whole tree. Pointers handed out stay valid until their record is removed or
// cleared; moving a record within its group keeps it. Wall time (seconds since 1970) comes from the
// clock function, the one-second tick (timer 1, the tree as owner) from the event loop.
class CFriendTree {
public:
    using Records = std::list<std::unique_ptr<CFriendInfo>>;
    using WallClock = std::function<uint32_t()>;

    static constexpr int kOfflineTimer = 1;
    static constexpr uint32_t kOfflineTimerPeriodMs = 1000;
    static constexpr int64_t kOfflineDelaySeconds = 5;
    static constexpr int kCollapse = 1;
    static constexpr int kExpand = 2;
    static constexpr int kToggle = 3;

    struct AddResult {
        CFriendInfo* record = nullptr;  // the inserted record, or the one already listed under the id
        bool inserted = false;
    };

    CFriendTree(IEventLoop& loop, IFriendTreeView& view, WallClock wallClock = SystemWallClock);
    ~CFriendTree();
    CFriendTree(const CFriendTree&) = delete;
    CFriendTree& operator=(const CFriendTree&) = delete;

    static uint32_t SystemWallClock();

    // Starts timer 1; once, from the main window's initialisation.
    void InitTree();
    // The list-file owner (LoginReply field 2); 0 until the login, and then no list file is touched.
    void SetUserId(int32_t userId) { m_userId = userId; }
    int32_t UserId() const { return m_userId; }

    // Takes `record` only when inserted: online (flag 1) first in the group, else last. An id already
    // anywhere in the tree is refused and `record` stays with the caller.
    AddResult AddFriend(std::unique_ptr<CFriendInfo>& record);
    AddResult AddEnemy(std::unique_ptr<CFriendInfo>& record);
    // AddFriend/AddEnemy head to tail; inserted entries of `list` become empty, refused ones stay.
    void AddFriendsFromList(std::vector<std::unique_ptr<CFriendInfo>>& list);
    void AddEnemiesFromList(std::vector<std::unique_ptr<CFriendInfo>>& list);
    void RemoveFriend(int32_t id);
    void RemoveEnemy(int32_t id);
    void ClearFriends();
    void ClearEnemies();
    void ClearAll();

    CFriendInfo* FindFriend(int32_t id) const;
    CFriendInfo* FindEnemy(int32_t id) const;
    CFriendInfo* FindAny(int32_t id) const;  // friends first
    bool IsFriend(int32_t id) const { return FindFriend(id) != nullptr; }
    bool IsEnemy(int32_t id) const { return FindEnemy(id) != nullptr; }
    int CountFriends() const { return int(m_friends.size()); }
    int CountEnemies() const { return int(m_enemies.size()); }
    int CountOnlineFriends() const;
    // Empties `list`, then appends the group's records in tree order (still owned by the tree).
    void CollectFriends(std::vector<CFriendInfo*>& list) const;
    void CollectEnemies(std::vector<CFriendInfo*>& list) const;

    // "%d/friend.txt" / "%d/enemy.txt" in the program folder (the folder created), "common" without a user.
    std::string GetFriendFilePath() const;
    std::string GetEnemyFilePath() const;
    // A file that cannot be read, or that is cut short or damaged, changes nothing (false): it is no
    // cache, and the caller asks the server for the list. Otherwise the group becomes the records the
    // file holds; the friend group is then expanded when the file held a record and collapsed otherwise.
    bool LoadFriendFile();
    bool LoadEnemyFile();
    // Replaces the file atomically: a failed save (false) leaves the old file as it was.
    bool SaveFriendFile() const;
    bool SaveEnemyFile() const;

    // kExpand or kCollapse (kToggle flips). A group without members never shows expanded.
    void ExpandFriendGroup(int code) { Expand(FriendGroup::kFriends, code); }
    void ExpandEnemyGroup(int code) { Expand(FriendGroup::kEnemies, code); }
    bool IsExpanded(FriendGroup group) const;

    // The caret row; the view sets it on presses, nullopt for none. A row not in the tree clears it.
    void SelectItem(std::optional<FriendTreeItem> item);
    std::optional<FriendTreeItem> SelectedItem() const { return m_selected; }
    // The selected member's record; none for a header or no selection.
    CFriendInfo* GetSelectedInfo() const;

    // A presence notice (1 online, 0 offline). Going offline waits kOfflineDelaySeconds, so an offline
    // notice followed soon by an online one leaves the row untouched.
    void SetFriendOnline(int32_t id, uint8_t state);
    // The offline transition of a pending friend now, whatever its age.
    void ApplyPendingOffline(int32_t id);
    // Timer 1: at most one friend whose offline notice is older than the delay goes offline.
    void OnTick();

    // For the view: the groups in tree order and the header texts (GBK).
    const Records& Friends() const { return m_friends; }
    const Records& Enemies() const { return m_enemies; }
    std::string GroupText(FriendGroup group) const;

private:
    struct Slot {
        FriendGroup group;
        Records::iterator it;
    };
    Records& GroupRecords(FriendGroup group) { return group == FriendGroup::kFriends ? m_friends : m_enemies; }
    AddResult Add(FriendGroup group, std::unique_ptr<CFriendInfo>& record);
    CFriendInfo* Find(FriendGroup group, int32_t id) const;
    void Remove(FriendGroup group, int32_t id);
    void Clear(FriendGroup group);
    void AddFromList(FriendGroup group, std::vector<std::unique_ptr<CFriendInfo>>& list);
    bool LoadFile(FriendGroup group);
    bool SaveFile(FriendGroup group) const;
    void Expand(FriendGroup group, int code);
    // A header without members shows collapsed and stays so when members come back.
    void CollapseIfEmpty(FriendGroup group);
    // Takes a friend out of its place without releasing it and puts it back as AddFriend would.
    void Reinsert(Records::iterator it);
    // Offline now: flag and pending time cleared, the row moved to the end of the friend group.
    void GoOffline(Records::iterator it);

    IEventLoop& m_loop;
    IFriendTreeView& m_view;
    WallClock m_wallClock;
    int32_t m_userId = 0;
    Records m_friends;
    Records m_enemies;
    std::unordered_map<int32_t, Slot> m_index;  // every id of both groups
    bool m_friendExpanded = false;
    bool m_enemyExpanded = false;
    std::optional<FriendTreeItem> m_selected;
};

}  // namespace zq
