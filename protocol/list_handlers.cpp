/*
 * Keeps the friend list and the blacklist in step between the tree, the cache files, the server
 * and the hall. After login each list is either taken from its cache file or requested from the
 * server, depending on its version; both paths end in FriendListKnown or EnemyListKnown, which
 * pass the ids on. A list reply replaces the whole group, while later changes touch single entries
 * and save the file again. The menu commands ask the user first, then tell the server, then change
 * the tree and inform the hall. Register has to run before LoadListsAfterLogin, or the replies to
 * its requests find no handler.
 */
#include "protocol/list_handlers.h"

#include <memory>
#include <string>
#include <vector>

#include "core/ports/main_window_port.h"
#include "core/ports/notice_port.h"
#include "core/settings.h"
#include "platform/file_system.h"
#include "platform/gbk_text.h"
#include "protocol/dispatcher.h"
#include "protocol/friend_info.h"
#include "protocol/friend_requests.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/messages.h"
#include "ui/messaging/invite_dlg.h"
#include "ui/shell/friend_tree.h"
#include "ui/shell/shell_view_factory.h"

namespace zq {

namespace {

// Defines a function per text. Its local static is converted to GBK on the first call and lives
// until the program ends, so callers may keep the reference.
#define ZQ_LIST_TEXT(name, utf8)                         \
    const std::string& name() {                          \
        static const std::string gbk = Utf8ToGbk(utf8);  \
        return gbk;                                      \
    }

ZQ_LIST_TEXT(AskDeleteFriend, "确认要删除好友吗?")
ZQ_LIST_TEXT(AskFriendToBlacklist, "确认要把好友加入到黑名单吗?")
ZQ_LIST_TEXT(AskDeleteEnemy, "确认要删除黑名单吗?")
ZQ_LIST_TEXT(AskEnemyToFriends, "确认要把黑名单加入到好友吗?")
ZQ_LIST_TEXT(MemberLimitReached, "会员的黑名单上限为200人，您不能增加新的黑名单了")
ZQ_LIST_TEXT(LimitReached, "非会员的黑名单上限为10人，您不能增加新的黑名单了")
ZQ_LIST_TEXT(IsYourFriend, "对方是你的好友，不能加入黑名单")
ZQ_LIST_TEXT(AlreadyEnemy, "对方已经在你的黑名单中了")

#undef ZQ_LIST_TEXT

std::unique_ptr<CFriendInfo> RecordOf(const FriendListEntry& e) {
    // Presence is not filled in, since nothing is taken from the entry for m_online. The caller
    // owns the record until the tree accepts it.
    auto r = std::make_unique<CFriendInfo>();
    r->m_userId = e.m_userId;
    r->m_account = e.m_account;
    r->m_nickname = e.m_nickname;
    r->m_memberMark = e.m_membership;
    r->m_faceIndex = e.m_faceIndex;
    return r;
}

// The member pointer chooses the group, so one loop serves friends and enemies. Ids are copied out
// in the order collected: records for 10002 and 10003 give a list of those two numbers, which no
// longer depends on the records.
std::vector<int32_t> IdsOf(const CFriendTree& tree, void (CFriendTree::*collect)(std::vector<CFriendInfo*>&) const) {
    std::vector<CFriendInfo*> records;
    (tree.*collect)(records);
    std::vector<int32_t> ids;
    for (const CFriendInfo* r : records) ids.push_back(r->m_userId);
    return ids;
}

}  // namespace

void CListHandlers::Register() {
    CDispatcher& d = m_session.Dispatcher();
    // Request and reply share a code, so this handler answers the FriendListRequest sent by
    // LoadListsAfterLogin under the same number, 2.
    d.Register(msgcode::kFriendListReply, [this](CPackage& f, const CFrameOrigin&) { OnFriendListReply(f); });
    d.Register(msgcode::kEnemyListReply, [this](CPackage& f, const CFrameOrigin&) { OnEnemyListReply(f); });
    d.Register(msgcode::kFriendRemoved, [this](CPackage& f, const CFrameOrigin&) { OnFriendRemoved(f); });
    d.Register(msgcode::kProfileReply, [this](CPackage& f, const CFrameOrigin&) { OnProfileReply(f); });
    m_session.HallDispatcher().Register(msgcode::kHallAddEnemy, [this](CPackage& f) { OnHallAddEnemy(f); });
}

// Common end of the cache path and the reply path. It reads the tree, so the friend group must be
// complete before the call; an empty group still sends both messages, the second with no ids.
void CListHandlers::FriendListKnown() {
    FriendListReady ready{OwnId()};
    m_session.SendToServer(*ready.Encode());
    FriendIdList list{IdsOf(m_session.Tree(), &CFriendTree::CollectFriends)};
    m_session.SendToHall(*list.Encode());
}

// Counterpart for the blacklist. Only the hall is informed; there is no ready message to the
// server here.
void CListHandlers::EnemyListKnown() {
    EnemyIdList list{IdsOf(m_session.Tree(), &CFriendTree::CollectEnemies)};
    m_session.SendToHall(*list.Encode());
}

void CListHandlers::LoadListsAfterLogin() {
    const OwnProfile& own = m_session.Profile();
    CFriendTree& tree = m_session.Tree();
    // The list files live in the folder the login reply names.
    tree.SetUserId(own.m_listUserId);

    // These are the versions that the list replies stored. They are looked up by m_userId, while
    // the folder of the list files goes by m_listUserId, so the two ids must not be swapped.
    int friendCheck = ReadFriendCheckID(own.m_userId);
    int enemyCheck = ReadEnemyCheckID(own.m_userId);
    const bool friendFile = FileExists(tree.GetFriendFilePath());
    const bool enemyFile = FileExists(tree.GetEnemyFilePath());
    // A stored version is worth nothing without its file. With server version 7, stored version 7
    // and the file gone, the check becomes -1, differs from 7, and the list is requested rather
    // than taken as empty.
    if (!friendFile) friendCheck = -1;
    if (!enemyFile) enemyCheck = -1;

    // A cache file that cannot be read whole counts as none: the list is asked for. Without a file (the
    // server's version -1 matches the missing one) there is nothing to read and the empty list is known.
    if (own.m_friendListVersion == friendCheck && (!friendFile || tree.LoadFriendFile())) {
        FriendListKnown();
    } else {
        FriendListRequest request{own.m_userId};
        m_session.SendToServer(*request.Encode());
    }
    // Decided separately from the friend list, so one list may come from the cache while the other
    // is requested. The file is not read unless the versions match.
    if (own.m_enemyListVersion == enemyCheck && (!enemyFile || tree.LoadEnemyFile())) {
        EnemyListKnown();
    } else {
        EnemyListRequest request{own.m_userId};
        m_session.SendToServer(*request.Encode());
    }
}

void CListHandlers::OnFriendListReply(CPackage& frame) {
    // Decoded whole first: a reply cut short changes neither the version nor the group.
    const FriendListReply reply = FriendListReply::Decode(frame);
    WriteFriendCheckID(OwnId(), reply.m_version);
    CFriendTree& tree = m_session.Tree();
    // The reply holds the complete list, so old entries are dropped first; otherwise friends
    // removed elsewhere would stay in the tree and in the file.
    tree.ClearFriends();
    for (const FriendListEntry& e : reply.m_friends) {
        std::unique_ptr<CFriendInfo> record = RecordOf(e);
        tree.AddFriend(record);  // a refused record goes with `record`
    }
    tree.SaveFriendFile();
    if (tree.CountFriends() > 0) tree.ExpandFriendGroup(CFriendTree::kExpand);
    // Comes last because the ids for the hall are collected from the tree just rebuilt.
    FriendListKnown();
}

// Follows the same steps as the friend reply, with decoding again ahead of any change, but leaves
// the group's expansion alone.
void CListHandlers::OnEnemyListReply(CPackage& frame) {
    const EnemyListReply reply = EnemyListReply::Decode(frame);
    WriteEnemyCheckID(OwnId(), reply.m_version);
    CFriendTree& tree = m_session.Tree();
    tree.ClearEnemies();
    for (const FriendListEntry& e : reply.m_enemies) {
        std::unique_ptr<CFriendInfo> record = RecordOf(e);
        tree.AddEnemy(record);
    }
    tree.SaveEnemyFile();
    EnemyListKnown();
}

// Covers the tree, the file and the hall but not the server, because the server may be the one
// reporting the removal. A caller acting for the user sends DeleteFriend itself beforehand.
void CListHandlers::RemoveFriendAndTell(int32_t id) {
    CFriendTree& tree = m_session.Tree();
    tree.RemoveFriend(id);
    tree.SaveFriendFile();
    // Collapses the group once its last entry is gone; with other friends left, the expansion
    // stays as it was.
    if (tree.CountFriends() == 0) tree.ExpandFriendGroup(CFriendTree::kCollapse);
    FriendRemovedNotice notice{id};
    m_session.SendToHall(*notice.Encode());
}

// As with friends, the server is not told here; both callers send DeleteEnemy first.
void CListHandlers::RemoveEnemyAndTell(int32_t id) {
    CFriendTree& tree = m_session.Tree();
    tree.RemoveEnemy(id);
    // Rewritten here too, so the next login does not bring the entry back from the cache.
    tree.SaveEnemyFile();
    if (tree.CountEnemies() == 0) tree.ExpandEnemyGroup(CFriendTree::kCollapse);
    EnemyRemovedNotice notice{id};
    m_session.SendToHall(*notice.Encode());
}

void CListHandlers::OnFriendRemoved(CPackage& frame) {
    const FriendRemoved removed = FriendRemoved::Decode(frame);
    RemoveFriendAndTell(removed.m_friendId);
}

void CListHandlers::OnHallAddEnemy(CPackage& frame) {
    const HallAddEnemy ask = HallAddEnemy::Decode(frame);
    m_session.ShowMainWindow();
    CFriendTree& tree = m_session.Tree();
    const bool member = m_session.Profile().m_member > 0;
    // The limit is tested before the entry is added, hence >=. Taking the 10 that the notice
    // names, 9 entries leave room for one more and 10 are refused. This test comes first, so on a
    // full blacklist the limit notice appears even for a user who is already listed.
    if (tree.CountEnemies() >= (member ? kMemberEnemyLimit : kEnemyLimit)) {
        m_session.Notices().ShowNotice(member ? MemberLimitReached() : LimitReached());
        return;
    }
    // Blacklisting oneself is dropped without a notice, though the main window has already been
    // raised.
    if (ask.m_userId == OwnId()) return;
    // A friend is turned away rather than moved, which keeps a user from being in both lists.
    // MoveFriendToBlacklistCommand is the way to do that, as it deletes the friend first.
    if (tree.IsFriend(ask.m_userId)) {
        m_session.Notices().ShowNotice(IsYourFriend());
        return;
    }
    if (tree.IsEnemy(ask.m_userId)) {
        m_session.Notices().ShowNotice(AlreadyEnemy());
        return;
    }
    // No EnemyAddedNotice goes to the hall on this path, where the hall itself made the request;
    // the menu command does send one.
    AddEnemy add{OwnId(), ask.m_userId};
    m_session.SendToServer(*add.Encode());
    auto record = std::make_unique<CFriendInfo>();
    record->m_userId = ask.m_userId;
    record->m_nickname = ask.m_nickname;
    record->m_memberMark = ask.m_membership;
    record->m_faceIndex = ask.m_faceIndex;
    tree.AddEnemy(record);
    tree.SaveEnemyFile();
    if (tree.CountEnemies() > 0) tree.ExpandEnemyGroup(CFriendTree::kExpand);
}

void CListHandlers::OnProfileReply(CPackage& frame) {
    const ProfileReply reply = ProfileReply::Decode(frame);
    // The user's own profile goes to the callback, if one is set, and does not need the view
    // factory. Anyone else's is shown as a card in a modal window.
    if (reply.m_profileUserId == OwnId()) {
        if (m_openOwnProfile) m_openOwnProfile(reply);
        return;
    }
    if (!m_views) return;
    const int32_t id = reply.m_profileUserId;
    // Owned by this function, so the window lives through the modal run and is destroyed on
    // return.
    std::unique_ptr<CProfileWindow> window = m_views->MakeProfileWindow(m_session.Shell());
    window->Dlg().SetCard(CProfileCard::FromReply(reply));
    window->Dlg().DoModal();
    // Found again after the modal run: frames handled meanwhile may have made or changed the window.
    if (CInviteDlg* invitation = m_session.Requests().FindInvitationWindow(id))
        if (invitation->DlgView().IsVisible()) invitation->DlgView().ShowAndActivate();
}

// Returns the selected record only if it belongs to the wanted group. The selected id is looked up
// in that group and the pointers are compared, so a record from elsewhere in the tree gives null
// even if its user id matches. The tree owns the result, which is valid until the record is
// removed.
const CFriendInfo* CListHandlers::SelectedIn(bool friends) const {
    const CFriendTree& tree = m_session.Tree();
    const CFriendInfo* r = tree.GetSelectedInfo();
    if (!r) return nullptr;
    return (friends ? tree.FindFriend(r->m_userId) : tree.FindEnemy(r->m_userId)) == r ? r : nullptr;
}

// Confirm's 1 is the only value taken as a yes; any other result leaves everything unchanged.
bool CListHandlers::Confirmed(const std::string& gbkQuestion) {
    return m_session.Notices().Confirm(gbkQuestion) == 1;
}

// True means that the id belongs to this class, not that something was done: a command with
// nothing selected or a declined question also returns true.
bool CListHandlers::OnCommand(int id) {
    switch (id) {
        case kCmdViewProfile:
            ViewProfileCommand();
            return true;
        case kCmdDeleteFriend:
            DeleteFriendCommand();
            return true;
        case kCmdMoveFriendToBlacklist:
            MoveFriendToBlacklistCommand();
            return true;
        case kCmdMoveEnemyToFriends:
            MoveEnemyToFriendsCommand();
            return true;
        case kCmdDeleteEnemy:
            DeleteEnemyCommand();
            return true;
        default:
            return false;
    }
}

void CListHandlers::ViewProfileCommand() {
    // Uses the selection directly instead of SelectedIn, so a profile can be requested for a
    // record of either group. The answer arrives later in OnProfileReply.
    const CFriendInfo* r = m_session.Tree().GetSelectedInfo();
    if (!r) return;
    ProfileRequest request{OwnId(), r->m_userId};
    m_session.SendToServer(*request.Encode());
}

// The commands copy what they need before asking: the confirmation is modal and incoming frames may remove
// the record meanwhile.
void CListHandlers::DeleteFriendCommand() {
    const CFriendInfo* r = SelectedIn(true);
    if (!r) return;
    const int32_t id = r->m_userId;
    if (!Confirmed(AskDeleteFriend())) return;
    // The other user's id comes first here and in DeleteEnemy, but second in AddEnemy. Both are
    // plain integers, so a swapped pair would compile unnoticed.
    DeleteFriend request{id, OwnId()};
    m_session.SendToServer(*request.Encode());
    RemoveFriendAndTell(id);
}

void CListHandlers::MoveFriendToBlacklistCommand() {
    const CFriendInfo* r = SelectedIn(true);
    if (!r) return;
    // Built before the question as a separate record, because the friend's own record is gone by
    // the time this one enters the blacklist.
    auto record = std::make_unique<CFriendInfo>();
    record->m_userId = r->m_userId;
    record->m_nickname = r->m_nickname;
    record->m_memberMark = r->m_memberMark;
    record->m_faceIndex = r->m_faceIndex;
    const int32_t id = record->m_userId;
    if (!Confirmed(AskFriendToBlacklist())) return;
    DeleteFriend request{id, OwnId()};
    m_session.SendToServer(*request.Encode());
    // The friendship is ended in the tree, the file and the hall before the blacklist entry is
    // made, so the user is never in both lists.
    RemoveFriendAndTell(id);
    AddEnemy add{OwnId(), id};
    m_session.SendToServer(*add.Encode());
    EnemyAddedNotice notice{id};
    m_session.SendToHall(*notice.Encode());
    CFriendTree& tree = m_session.Tree();
    tree.AddEnemy(record);
    tree.SaveEnemyFile();
    if (tree.CountEnemies() > 0) tree.ExpandEnemyGroup(CFriendTree::kExpand);
}

void CListHandlers::DeleteEnemyCommand() {
    const CFriendInfo* r = SelectedIn(false);
    if (!r) return;
    const int32_t id = r->m_userId;
    if (!Confirmed(AskDeleteEnemy())) return;
    DeleteEnemy request{id, OwnId()};
    m_session.SendToServer(*request.Encode());
    RemoveEnemyAndTell(id);
}

void CListHandlers::MoveEnemyToFriendsCommand() {
    const CFriendInfo* r = SelectedIn(false);
    if (!r) return;
    const int32_t id = r->m_userId;
    // Copied as a string because RemoveEnemyAndTell removes the record that holds it, and the name
    // is still needed for the add-friend window.
    const std::string nickname = r->m_nickname;
    if (!Confirmed(AskEnemyToFriends())) return;
    DeleteEnemy request{id, OwnId()};
    m_session.SendToServer(*request.Encode());
    // The blacklist entry goes before the request starts. If the user then closes the add-friend
    // window without sending, the other person is in neither list.
    RemoveEnemyAndTell(id);
    // A friend only through the request flow.
    m_session.Requests().OnHallAddFriend(id, nickname);
}

}  // namespace zq
