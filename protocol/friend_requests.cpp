/*
 * Turns friend-request messages from the server and the hall into windows, replies and new
 * friends. Register ties the message codes to the handlers and has to run before frames are
 * dispatched. Add-friend and invitation windows are kept one per user id and reused, while an
 * answer to a request gets a window of its own. Both ways of gaining a friend, an accepted request
 * and an addition reported by the server, end in FriendMade, which updates the tree and its file,
 * then the server and the hall. Without a view factory no request windows are made, but refusals
 * and new friends are still processed.
 */
#include "protocol/friend_requests.h"

#include "core/ports/notice_port.h"
#include "platform/gbk_text.h"
#include "protocol/delivery.h"
#include "protocol/dispatcher.h"
#include "protocol/friend_info.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/messages.h"
#include "ui/messaging/request_view_factory.h"
#include "ui/shell/friend_tree.h"

namespace zq {

namespace {

// AddFriendResult's codes 1 to 4; any other code shows an empty box.
const std::string& AddFriendResultText(int32_t code) {
    // Converted once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The position in the array is the result code.
    static const std::string texts[] = {
        "",
        Utf8ToGbk("对方已经是你的好友了"),
        Utf8ToGbk("对方在你的黑名单中，不能加为好友"),
        Utf8ToGbk("对方未启动蓝鸽，添加失败"),
        Utf8ToGbk("对方好友数已满，添加失败"),
    };
    // The range check comes before the index: code 4 picks the last text, while 5 or -1 would read
    // outside the array and falls back to entry 0.
    return code >= 1 && code <= 4 ? texts[code] : texts[0];
}

}  // namespace

// The dialog goes before the view it is bound to.
template <class Dlg, class View>
CFriendRequests::Window<Dlg, View>::~Window() {
    dlg.reset();
    view.reset();
}

CFriendRequests::CFriendRequests(ISessionServices& session) : m_session(session) {}
// Destroying the window maps and the result list needs Window's destructor, a template defined in
// this file, so the class destructor is defined here too.
CFriendRequests::~CFriendRequests() = default;

void CFriendRequests::Register() {
    CDispatcher& d = m_session.Dispatcher();
    // The handlers and the filter capture this, so the object has to stay at its address for as
    // long as either dispatcher may call them.
    d.SetInvitationFilter([this](CPackage& f, const CFrameOrigin&) { return IsDuplicateInvitation(f); });
    d.Register(msgcode::kFriendInvitation, [this](CPackage& f, const CFrameOrigin&) { OnFriendInvitation(f); });
    d.Register(msgcode::kInvitationResult, [this](CPackage& f, const CFrameOrigin&) { OnInvitationResult(f); });
    d.Register(msgcode::kAddFriendResult, [this](CPackage& f, const CFrameOrigin&) { OnAddFriendResult(f); });
    d.Register(msgcode::kFriendAdded, [this](CPackage& f, const CFrameOrigin&) { OnFriendAdded(f); });
    m_session.HallDispatcher().Register(msgcode::kHallAddFriend, [this](CPackage& f) {
        // Unpacked here because OnHallAddFriend takes plain values: CListHandlers also calls it,
        // without a frame, when a blacklist entry is to become a friend.
        const HallAddFriend ask = HallAddFriend::Decode(f);
        OnHallAddFriend(ask.m_userId, ask.m_name);
    });
}

CAddFriendDlg* CFriendRequests::FindAddFriendWindow(int32_t targetId) const {
    const auto it = m_addFriendWindows.find(targetId);
    return it == m_addFriendWindows.end() ? nullptr : it->second->dlg.get();
}

CInviteDlg* CFriendRequests::FindInvitationWindow(int32_t inviterId) const {
    const auto it = m_inviteWindows.find(inviterId);
    return it == m_inviteWindows.end() ? nullptr : it->second->dlg.get();
}

// The pointers are borrowed from m_resultWindows. A closed window is still listed until the next
// invitation result sweeps it out, and its pointer dangles from then on.
std::list<CRequestResultDlg*> CFriendRequests::ResultWindows() const {
    std::list<CRequestResultDlg*> windows;
    for (const auto& w : m_resultWindows) windows.push_back(w->dlg.get());
    return windows;
}

// An entry stays in the map after its window is closed, so finding one is not enough; visibility
// tells an open invitation from a finished one.
bool CFriendRequests::InvitationWindowVisible(int32_t inviterId) const {
    const CInviteDlg* dlg = FindInvitationWindow(inviterId);
    return dlg && dlg->DlgView().IsVisible();
}

// Reads just the first u32 of the body as the inviter's id instead of decoding the invitation.
// True means that an invitation from the same user already waits in the delivery queue; one
// already on screen is caught in OnFriendInvitation.
bool CFriendRequests::IsDuplicateInvitation(CPackage& frame) {
    frame.Rewind();
    const int32_t inviter = frame.ReadU32();
    return m_session.Delivery().HasQueuedInvitationFrom(inviter);
}

void CFriendRequests::OnHallAddFriend(int32_t userId, const std::string& name) {
    // A request naming the user himself ends before the main window is raised, so it has no
    // visible effect.
    if (userId == m_session.Profile().m_userId) return;
    m_session.ShowMainWindow();
    if (!m_views) return;
    // Creates an empty slot for a new user id; the window is built once and then kept, so a second
    // request for the same user reuses it.
    auto& slot = m_addFriendWindows[userId];
    if (!slot) {
        slot = std::make_unique<AddFriendWindow>();
        slot->view = m_views->MakeAddFriendView();
        slot->dlg = std::make_unique<CAddFriendDlg>(*slot->view, m_session.Profile(),
                                                    [this](CPackage& f) { Send(f); },
                                                    [this](const std::string& question) {
                                                        return m_session.Notices().Confirm(question) == 1;
                                                    });
    }
    // Runs for a reused window as well, so a name that has changed since the last request is taken
    // over.
    slot->dlg->SetTarget(userId, name);
    slot->dlg->Open();
}

void CFriendRequests::OnFriendInvitation(CPackage& frame) {
    const FriendInvitation invitation = FriendInvitation::Decode(frame);
    // Checked before the view factory, so a blacklisted inviter is refused without asking the
    // user, even when no windows can be made. The final 0 is the answer, the value
    // OnInvitationResult treats as a refusal.
    if (m_session.Tree().IsEnemy(invitation.m_inviterId)) {
        const OwnProfile& own = m_session.Profile();
        InvitationReply refusal{invitation.m_inviterId, invitation.m_invitedId, invitation.m_inviterNickname,
                                own.m_nickname, own.m_account, own.m_member, own.m_face, own.m_online, 0};
        Send(*refusal.Encode());
        return;
    }
    if (!m_views) return;
    auto& slot = m_inviteWindows[invitation.m_inviterId];
    if (slot && slot->dlg->DlgView().IsVisible()) return;  // the open one is answered first
    if (!slot) {
        slot = std::make_unique<InviteWindow>();
        slot->view = m_views->MakeInviteView();
        slot->dlg = std::make_unique<CInviteDlg>(*slot->view, m_session.Profile(), [this](CPackage& f) { Send(f); });
    }
    // A hidden window may still hold an earlier invitation, so both the data and the text are
    // replaced before it opens again.
    slot->dlg->SetInvitation(invitation);
    slot->dlg->SetShownText();
    slot->dlg->Open();
}

void CFriendRequests::OnInvitationResult(CPackage& frame) {
    const InvitationResult result = InvitationResult::Decode(frame);
    if (m_views) {
        // One window per answer; those the user closed go now.
        m_resultWindows.remove_if([](const auto& w) { return !w->dlg->DlgView().IsVisible(); });
        auto window = std::make_unique<ResultWindow>();
        window->view = m_views->MakeRequestResultView();
        window->dlg = std::make_unique<CRequestResultDlg>(*window->view, result.m_nickname, result.m_answer);
        // Taken before the move, which leaves window null. The dialog itself stays where it is on
        // the heap, so the reference remains good once the list owns it.
        CRequestResultDlg& dlg = *window->dlg;
        m_resultWindows.push_back(std::move(window));
        dlg.Open();
    }
    // 0 is a refusal: the user has been shown the answer and no friend is recorded. Any other
    // value goes on to FriendMade, whether or not a window was made.
    if (result.m_answer == 0) return;
    auto record = std::make_unique<CFriendInfo>();
    record->m_userId = result.m_invitedId;
    record->m_account = result.m_account;
    record->m_nickname = result.m_nickname;
    record->m_memberMark = result.m_membership;
    record->m_faceIndex = result.m_faceIndex;
    record->m_online = result.m_online;
    FriendMade(std::move(record));
}

void CFriendRequests::OnFriendAdded(CPackage& frame) {
    const FriendAdded added = FriendAdded::Decode(frame);
    auto record = std::make_unique<CFriendInfo>();
    record->m_userId = added.m_friendId;
    record->m_account = added.m_name;
    // The message carries one name, which fills both account and nickname. Presence is not set
    // here; the query sent by FriendMade asks for it.
    record->m_nickname = added.m_name;
    record->m_memberMark = added.m_membership;
    record->m_faceIndex = added.m_faceIndex;
    FriendMade(std::move(record));
}

void CFriendRequests::FriendMade(std::unique_ptr<CFriendInfo> record) {
    // Read out first because AddFriend can take the record over, leaving the pointer null for the
    // messages below.
    const int32_t id = record->m_userId;
    CFriendTree& tree = m_session.Tree();
    tree.AddFriend(record);  // nothing is inserted for a user listed already
    tree.SaveFriendFile();
    tree.ExpandFriendGroup(CFriendTree::kExpand);
    // Sent even if the tree refused a duplicate. The server's answer comes back under the same
    // code, as kFriendOnline.
    PresenceQuery query{m_session.Profile().m_userId, id};
    Send(*query.Encode());
    FriendAddedNotice notice{id};
    m_session.SendToHall(*notice.Encode());
}

void CFriendRequests::OnAddFriendResult(CPackage& frame) {
    const AddFriendResult result = AddFriendResult::Decode(frame);
    m_session.Notices().ShowNotice(AddFriendResultText(result.m_result));
}

}  // namespace zq
