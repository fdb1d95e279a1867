#pragma once
// Friend requests: the add-friend confirmation, incoming invitations with their filter and queueing rule,
// answers, results and additions.
// Pinned calls other areas rely on (keep them): Register, OnHallAddFriend, InvitationWindowVisible.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "core/package.h"
#include "buddy/session_services.h"

namespace zq {

class CAddFriendDlg;
class CInviteDlg;
class CRequestResultDlg;
class IAddFriendView;
class IInviteView;
class IRequestResultView;
class IRequestViewFactory;
class CFriendInfo;

class CFriendRequests {
public:
    explicit CFriendRequests(ISessionServices& session);
    ~CFriendRequests();
    CFriendRequests(const CFriendRequests&) = delete;
    CFriendRequests& operator=(const CFriendRequests&) = delete;

    // Installs the duplicate-invitation filter and the handlers of codes 6, 7, 8, 23 and hall code 603.
    void Register();
    // Where the three windows get their views; without one, nothing is shown (the messages still go).
    void SetViews(IRequestViewFactory& views) { m_views = &views; }

    void OnHallAddFriend(int32_t userId, const std::string& name);
    // For the queueing rule of FriendInvitation: is this inviter's invitation window open and visible?
    bool InvitationWindowVisible(int32_t inviterId) const;
    // Step 2 of the dispatcher: a FriendInvitation whose inviter has one waiting in the unread queue.
    bool IsDuplicateInvitation(CPackage& frame);

    void OnFriendInvitation(CPackage& frame);
    void OnInvitationResult(CPackage& frame);
    void OnAddFriendResult(CPackage& frame);
    void OnFriendAdded(CPackage& frame);

    // The windows of the two maps, for the profile answer and the front ends; null when there is none.
    CAddFriendDlg* FindAddFriendWindow(int32_t targetId) const;
    CInviteDlg* FindInvitationWindow(int32_t inviterId) const;
    // The request-result windows still open, oldest first.
    std::list<CRequestResultDlg*> ResultWindows() const;

private:
    template <class Dlg, class View>
    struct Window {
        std::unique_ptr<View> view;
        std::unique_ptr<Dlg> dlg;
        ~Window();
    };
    using AddFriendWindow = Window<CAddFriendDlg, IAddFriendView>;
    using InviteWindow = Window<CInviteDlg, IInviteView>;
    using ResultWindow = Window<CRequestResultDlg, IRequestResultView>;

    // AddFriend, save, expand, PresenceQuery and the hall's notice, for a friend made on either side.
    void FriendMade(std::unique_ptr<CFriendInfo> record);
    void Send(CPackage& frame) { m_session.SendToServer(frame); }

    ISessionServices& m_session;
    IRequestViewFactory* m_views = nullptr;
    std::map<int32_t, std::unique_ptr<AddFriendWindow>> m_addFriendWindows;
    std::map<int32_t, std::unique_ptr<InviteWindow>> m_inviteWindows;
    std::list<std::unique_ptr<ResultWindow>> m_resultWindows;
};

}  // namespace zq
