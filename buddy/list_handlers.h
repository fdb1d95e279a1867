#pragma once
// The friend list and the blacklist: loading them after login (cache or server, by version), the list
// replies, removals, the profile reply, the hall's blacklist request and the list commands of the menus.
// Pinned calls other areas rely on (keep them): Register, LoadListsAfterLogin, OnCommand.

#include <cstdint>
#include <functional>

#include "core/package.h"
#include "buddy/session_services.h"

namespace zq {

class CFriendInfo;
class IShellViewFactory;
struct ProfileReply;

class CListHandlers {
public:
    // Menu commands of the friend and blacklist menus.
    static constexpr int kCmdViewProfile = 32773;
    static constexpr int kCmdDeleteFriend = 32774;
    static constexpr int kCmdMoveFriendToBlacklist = 32775;
    static constexpr int kCmdMoveEnemyToFriends = 32776;
    static constexpr int kCmdDeleteEnemy = 32777;
    // Blacklist entries the hall may ask for: members, and everyone else.
    static constexpr int kMemberEnemyLimit = 200;
    static constexpr int kEnemyLimit = 10;

    explicit CListHandlers(ISessionServices& session) : m_session(session) {}
    // Installs the handlers of codes 2, 9, 10, 17 and hall code 605.
    void Register();
    void LoadListsAfterLogin();
    // The friend and blacklist menu commands 32773 to 32777; false for other ids.
    bool OnCommand(int id);

    // Where another user's profile window gets its view; without one, a profile answer shows nothing.
    void SetViews(IShellViewFactory& views) { m_views = &views; }
    // Opens the settings dialog modally on its personal page for the answer about the user himself
    // (CSettingsDlg::SetOwnProfileReply): the settings dialog's owner installs it.
    using OwnProfileOpener = std::function<void(const ProfileReply& reply)>;
    void SetOwnProfileOpener(OwnProfileOpener opener) { m_openOwnProfile = std::move(opener); }

    void OnFriendListReply(CPackage& frame);
    void OnEnemyListReply(CPackage& frame);
    void OnFriendRemoved(CPackage& frame);
    void OnProfileReply(CPackage& frame);
    void OnHallAddEnemy(CPackage& frame);

    void ViewProfileCommand();
    void DeleteFriendCommand();
    void MoveFriendToBlacklistCommand();
    void DeleteEnemyCommand();
    void MoveEnemyToFriendsCommand();

private:
    int32_t OwnId() const { return m_session.Profile().m_userId; }
    void FriendListKnown();  // FriendListReady to the server, FriendIdList to the hall
    void EnemyListKnown();   // EnemyIdList to the hall
    // The friend or blacklist entry the menu works on (none when the selection is elsewhere).
    const CFriendInfo* SelectedIn(bool friends) const;
    bool Confirmed(const std::string& gbkQuestion);
    void RemoveFriendAndTell(int32_t id);
    void RemoveEnemyAndTell(int32_t id);

    ISessionServices& m_session;
    IShellViewFactory* m_views = nullptr;
    OwnProfileOpener m_openOwnProfile;
};

}  // namespace zq
