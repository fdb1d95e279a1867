/*
 * Two ordered lists own the records, and one hash index maps a user id to its group and list
 * iterator, so lookups, removals and moves need no search. Public methods mostly forward to
 * private ones taking the group; those change list, index, selection and expansion together and
 * then ask the view to repaint. Presence notices stamp or clear a pending time on the record, and
 * the timer started by InitTree later turns an old stamp into an offline move. List files replace
 * a whole group through the same clear and add steps.
 */
#include "ui/shell/friend_tree.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/user_paths.h"
#include "platform/file_system.h"
#include "platform/gbk_text.h"

namespace zq {

namespace {

const std::string& FriendGroupFormat() {
    // The GBK bytes of the full-width brackets hold no '%', so the converted text is a safe format.
    static const std::string s = Utf8ToGbk("我的好友（%d/%d）");
    return s;
}

const std::string& EnemyGroupText() {
    static const std::string s = Utf8ToGbk("黑名单");
    return s;
}

}  // namespace

CFriendTree::CFriendTree(IEventLoop& loop, IFriendTreeView& view, WallClock wallClock)
    : m_loop(loop), m_view(view), m_wallClock(std::move(wallClock)) {}

// The timer's callback holds `this`, so it must be gone before the tree is. The loop is held by
// reference and has to outlive the tree.
CFriendTree::~CFriendTree() { m_loop.KillTimer(this, kOfflineTimer); }

uint32_t CFriendTree::SystemWallClock() { return uint32_t(std::time(nullptr)); }

void CFriendTree::InitTree() {
    m_loop.SetTimer(this, kOfflineTimer, kOfflineTimerPeriodMs, [this] { OnTick(); });
}

// Does not refresh, so that a whole list can be added with one repaint. A null record gives a null
// result and no insertion.
CFriendTree::AddResult CFriendTree::Add(FriendGroup group, std::unique_ptr<CFriendInfo>& record) {
    if (!record) return {};
    // The index covers both groups, so a blacklisted id is refused as a friend too, and the result
    // then points to the blacklist's record.
    if (const auto found = m_index.find(record->m_userId); found != m_index.end())
        return {found->second.it->get(), false};
    Records& records = GroupRecords(group);
    // Read before the insertion moves `record` away and leaves it null.
    const bool online = record->m_online == 1;
    const auto it = records.insert(online ? records.begin() : records.end(), std::move(record));
    m_index.emplace((*it)->m_userId, Slot{group, it});
    return {it->get(), true};
}

CFriendTree::AddResult CFriendTree::AddFriend(std::unique_ptr<CFriendInfo>& record) {
    const AddResult result = Add(FriendGroup::kFriends, record);
    if (result.inserted) m_view.Refresh();
    return result;
}

CFriendTree::AddResult CFriendTree::AddEnemy(std::unique_ptr<CFriendInfo>& record) {
    const AddResult result = Add(FriendGroup::kEnemies, record);
    if (result.inserted) m_view.Refresh();
    return result;
}

void CFriendTree::AddFromList(FriendGroup group, std::vector<std::unique_ptr<CFriendInfo>>& list) {
    // Online records go to the front one by one, so they end in reverse order: A online, B
    // offline, C online added to an empty group gives C, A, B.
    for (auto& record : list) Add(group, record);
    m_view.Refresh();
}

void CFriendTree::AddFriendsFromList(std::vector<std::unique_ptr<CFriendInfo>>& list) {
    AddFromList(FriendGroup::kFriends, list);
}

void CFriendTree::AddEnemiesFromList(std::vector<std::unique_ptr<CFriendInfo>>& list) {
    AddFromList(FriendGroup::kEnemies, list);
}

void CFriendTree::Remove(FriendGroup group, int32_t id) {
    const auto found = m_index.find(id);
    if (found == m_index.end() || found->second.group != group) return;
    // Copied out because erasing the index entry invalidates `found`, while the list iterator is
    // still needed to release the record.
    const Records::iterator it = found->second.it;
    // The selection holds a raw pointer and would dangle once the record is freed. A selected
    // header has no record and stays selected.
    if (m_selected && m_selected->m_record == it->get()) m_selected.reset();
    m_index.erase(found);
    GroupRecords(group).erase(it);
    CollapseIfEmpty(group);
    m_view.Refresh();
}

void CFriendTree::RemoveFriend(int32_t id) { Remove(FriendGroup::kFriends, id); }
void CFriendTree::RemoveEnemy(int32_t id) { Remove(FriendGroup::kEnemies, id); }

void CFriendTree::Clear(FriendGroup group) {
    Records& records = GroupRecords(group);
    // The ids are read from the records, so the index must be emptied before the list is.
    for (const auto& record : records) m_index.erase(record->m_userId);
    if (m_selected && m_selected->m_group == group && m_selected->m_record) m_selected.reset();
    records.clear();
    CollapseIfEmpty(group);
    m_view.Refresh();
}

void CFriendTree::ClearFriends() { Clear(FriendGroup::kFriends); }
void CFriendTree::ClearEnemies() { Clear(FriendGroup::kEnemies); }

void CFriendTree::ClearAll() {
    ClearFriends();
    ClearEnemies();
}

CFriendInfo* CFriendTree::Find(FriendGroup group, int32_t id) const {
    const auto found = m_index.find(id);
    if (found == m_index.end() || found->second.group != group) return nullptr;
    return found->second.it->get();
}

CFriendInfo* CFriendTree::FindFriend(int32_t id) const { return Find(FriendGroup::kFriends, id); }
CFriendInfo* CFriendTree::FindEnemy(int32_t id) const { return Find(FriendGroup::kEnemies, id); }

CFriendInfo* CFriendTree::FindAny(int32_t id) const {
    CFriendInfo* record = FindFriend(id);
    return record ? record : FindEnemy(id);
}

int CFriendTree::CountOnlineFriends() const {
    return int(std::count_if(m_friends.begin(), m_friends.end(), [](const auto& r) { return r->m_online == 1; }));
}

void CFriendTree::CollectFriends(std::vector<CFriendInfo*>& list) const {
    list.clear();
    for (const auto& record : m_friends) list.push_back(record.get());
}

void CFriendTree::CollectEnemies(std::vector<CFriendInfo*>& list) const {
    list.clear();
    for (const auto& record : m_enemies) list.push_back(record.get());
}

std::string CFriendTree::GetFriendFilePath() const { return FriendListPath(m_userId); }
std::string CFriendTree::GetEnemyFilePath() const { return EnemyListPath(m_userId); }

bool CFriendTree::LoadFile(FriendGroup group) {
    // Without a user the path is the bare "common", which names no list file.
    if (m_userId == 0) return false;
    const std::string path = group == FriendGroup::kFriends ? GetFriendFilePath() : GetEnemyFilePath();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // Parsed in full before the group is touched, so each failing return leaves the present
    // records in place.
    CFriendInfo::ListRead read = CFriendInfo::LoadList(bytes);
    // Half a list shown as the whole one would hide the friends after the cut until the version moves on.
    if (!read.complete) return false;
    const bool hadRecords = !read.records.empty();
    // Frees the ids first; otherwise the old records would make the loaded ones be refused as
    // duplicates. It also collapses the group, and the blacklist stays that way after loading.
    Clear(group);
    AddFromList(group, read.records);
    // Expand checks the members itself: if every loaded id was refused because it is on the
    // blacklist, the friend group stays collapsed.
    if (group == FriendGroup::kFriends) Expand(group, hadRecords ? kExpand : kCollapse);
    return true;
}

bool CFriendTree::LoadFriendFile() { return LoadFile(FriendGroup::kFriends); }
bool CFriendTree::LoadEnemyFile() { return LoadFile(FriendGroup::kEnemies); }

bool CFriendTree::SaveFile(FriendGroup group) const {
    if (m_userId == 0) return false;
    std::vector<CFriendInfo*> records;
    if (group == FriendGroup::kFriends) {
        CollectFriends(records);
        return WriteFileAtomically(GetFriendFilePath(), CFriendInfo::StoreList(records));
    }
    CollectEnemies(records);
    return WriteFileAtomically(GetEnemyFilePath(), CFriendInfo::StoreList(records));
}

bool CFriendTree::SaveFriendFile() const { return SaveFile(FriendGroup::kFriends); }
bool CFriendTree::SaveEnemyFile() const { return SaveFile(FriendGroup::kEnemies); }

void CFriendTree::Expand(FriendGroup group, int code) {
    bool& expanded = group == FriendGroup::kFriends ? m_friendExpanded : m_enemyExpanded;
    const bool hasMembers = !GroupRecords(group).empty();
    const bool before = expanded;
    switch (code) {
        case kExpand:
            expanded = hasMembers;
            break;
        case kCollapse:
            expanded = false;
            break;
        case kToggle:
            // An empty group toggles to collapsed, whatever it was before.
            expanded = !expanded && hasMembers;
            break;
        default:
            break;
    }
    if (expanded != before) m_view.Refresh();
}

// Leaves the repaint to the caller, which refreshes after its own change.
void CFriendTree::CollapseIfEmpty(FriendGroup group) {
    if (GroupRecords(group).empty()) (group == FriendGroup::kFriends ? m_friendExpanded : m_enemyExpanded) = false;
}

bool CFriendTree::IsExpanded(FriendGroup group) const {
    const bool expanded = group == FriendGroup::kFriends ? m_friendExpanded : m_enemyExpanded;
    return expanded && !(group == FriendGroup::kFriends ? m_friends : m_enemies).empty();
}

void CFriendTree::SelectItem(std::optional<FriendTreeItem> item) {
    const std::optional<FriendTreeItem> before = m_selected;
    // The id is read through the given pointer, so the record must still be alive. Comparing
    // addresses also rejects a record object that merely carries a listed id.
    if (item && item->m_record && Find(item->m_group, item->m_record->m_userId) != item->m_record) item.reset();
    m_selected = item;
    if (m_selected != before) m_view.Refresh();
}

CFriendInfo* CFriendTree::GetSelectedInfo() const {
    if (!m_selected || !m_selected->m_record) return nullptr;
    // The selected item holds a const pointer; the lookup by id yields the tree's own modifiable
    // one.
    return Find(m_selected->m_group, m_selected->m_record->m_userId);
}

void CFriendTree::Reinsert(Records::iterator it) {
    // Splicing relinks the node without copying or freeing it, so the iterator in the index and
    // pointers handed out stay valid.
    m_friends.splice((*it)->m_online == 1 ? m_friends.begin() : m_friends.end(), m_friends, it);
}

void CFriendTree::GoOffline(Records::iterator it) {
    (*it)->m_online = 0;
    (*it)->m_pendingOfflineTime = 0;
    Reinsert(it);
    m_view.Refresh();
}

void CFriendTree::SetFriendOnline(int32_t id, uint8_t state) {
    const auto found = m_index.find(id);
    if (found == m_index.end() || found->second.group != FriendGroup::kFriends) return;
    const Records::iterator it = found->second.it;
    CFriendInfo& record = **it;
    // The first offline notice only stamps the time; flag, place and view stay as they are. A
    // second one while the stamp is set falls through and takes the friend offline at once.
    if (state == 0 && record.m_pendingOfflineTime == 0) {
        record.m_pendingOfflineTime = std::max<uint32_t>(m_wallClock(), 1);  // 0 means none
        return;
    }
    record.m_pendingOfflineTime = 0;
    // An online notice within the delay has just cancelled the stamp, and the row keeps its place.
    if (state == 1 && record.m_online == 1) return;
    record.m_online = state;
    // Uses the new flag, so it must follow the assignment: state 1 moves the row to the front, any
    // other value to the end.
    Reinsert(it);
    m_view.Refresh();
}

void CFriendTree::ApplyPendingOffline(int32_t id) {
    const auto found = m_index.find(id);
    if (found == m_index.end() || found->second.group != FriendGroup::kFriends) return;
    if ((*found->second.it)->m_pendingOfflineTime != 0) GoOffline(found->second.it);
}

void CFriendTree::OnTick() {
    const int64_t now = m_wallClock();
    for (auto it = m_friends.begin(); it != m_friends.end(); ++it) {
        const uint32_t since = (*it)->m_pendingOfflineTime;
        // Strictly more than the delay: a notice stamped at 100 is still pending at 105 and
        // applied at 106. Signed 64-bit arithmetic makes a clock set back give a negative age
        // instead of a huge one.
        if (since != 0 && now - int64_t(since) > kOfflineDelaySeconds) {
            GoOffline(it);
            // The row now stands at the end of the list, so the walk cannot go on from it. Three
            // friends due together take three ticks.
            return;
        }
    }
}

std::string CFriendTree::GroupText(FriendGroup group) const {
    if (group == FriendGroup::kEnemies) return EnemyGroupText();
    char text[96];
    // Online count first, then the total: 3 of 12 gives "我的好友（3/12）". Friends with a pending
    // offline notice still count as online.
    std::snprintf(text, sizeof text, FriendGroupFormat().c_str(), CountOnlineFriends(), CountFriends());
    return text;
}

}  // namespace zq
