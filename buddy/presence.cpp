/*
 * Applies the server's presence messages to the friend records, plays the sounds and opens windows
 * for system and gift notices. Online and update notices share one path that refreshes the
 * record's endpoint and then starts a probe of it, while offline and state notices change only the
 * online value. Notice windows are owned here, and none can open until SetViews has supplied a
 * view factory.
 */
#include "buddy/presence.h"

#include "core/ports/shell_port.h"
#include "core/ports/sound_port.h"
#include "platform/program_folder.h"
#include "protocol/dispatcher.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "buddy/peer_discovery.h"
#include "ui/shell/friend_tree.h"
#include "ui/shell/shell_view_factory.h"

namespace zq {

// The dialog goes before the view it is bound to.
struct CPresence::NoticeWindow {
    std::unique_ptr<ISysMsgView> view;
    std::unique_ptr<CSysMsgDlg> dlg;
    ~NoticeWindow() { dlg.reset(); }
};

CPresence::CPresence(ISessionServices& session) : m_session(session) {}
// Defined here rather than in the header because the unique_ptr members can be destroyed only
// where NoticeWindow and CWebPanels are complete types.
CPresence::~CPresence() = default;

void CPresence::Register() {
    CDispatcher& d = m_session.Dispatcher();
    d.SetMessageSound([this](CPackage&, const CFrameOrigin&) { PlaySound(kFriendMessageSound); });
    d.Register(msgcode::kFriendOnline, [this](CPackage& f, const CFrameOrigin&) { OnFriendOnline(f); });
    d.Register(msgcode::kFriendUpdate, [this](CPackage& f, const CFrameOrigin&) { OnFriendUpdate(f); });
    d.Register(msgcode::kFriendOffline, [this](CPackage& f, const CFrameOrigin&) { OnFriendOffline(f); });
    d.Register(msgcode::kFriendState, [this](CPackage& f, const CFrameOrigin&) { OnFriendState(f); });
    d.Register(msgcode::kSystemMessage, [this](CPackage& f, const CFrameOrigin&) { OnSystemMessage(f); });
    d.Register(msgcode::kGiftNotice, [this](CPackage& f, const CFrameOrigin&) { OnGiftNotice(f); });
}

void CPresence::PlaySound(const std::string& fileName) {
    // The installation puts the sounds beside the program, not in whatever folder it was started from.
    if (m_session.GetSettings().m_playSound != 0) m_session.Sound().Play(ProgramFolder() + fileName);
}

template <class Notice>
void CPresence::ApplyPresence(const Notice& notice, bool withSound) {
    CFriendTree& tree = m_session.Tree();
    CFriendInfo* r = tree.FindAny(notice.m_friendId);
    // A user in neither list has no record to update, so the notice is dropped without sound or
    // probe.
    if (!r) return;
    // Has to come before SetFriendOnline, which replaces the old value. A repeated online notice
    // finds m_online already 1 and stays silent.
    if (withSound && r->m_online != 1) PlaySound(m_session.GetSettings().m_soundFile);
    r->m_nickname = notice.m_nickname;
    r->m_peerAddress = notice.m_peerAddress;
    r->m_peerPort = notice.m_peerPort;
    r->m_extraText = notice.m_extraText;
    tree.SetFriendOnline(notice.m_friendId, notice.m_online);  // friends only; the record stays where it is
    // Comes last so that the probe works with the address and port just stored.
    m_session.Peers().StartEndpointProbe(*r);
}

void CPresence::OnFriendOnline(CPackage& frame) { ApplyPresence(FriendOnline::Decode(frame), true); }
void CPresence::OnFriendUpdate(CPackage& frame) { ApplyPresence(FriendUpdate::Decode(frame), false); }

void CPresence::OnFriendOffline(CPackage& frame) {
    m_session.Tree().SetFriendOnline(FriendOffline::Decode(frame).m_friendId, 0);
}

void CPresence::OnFriendState(CPackage& frame) {
    const FriendState state = FriendState::Decode(frame);
    m_session.Tree().SetFriendOnline(state.m_friendId, state.m_online);
}

void CPresence::OnSystemMessage(CPackage& frame) { OpenNotice(SystemMessage::Decode(frame).m_text, false); }
void CPresence::OnGiftNotice(CPackage& frame) { OpenNotice(GiftNotice::Decode(frame).m_text, true); }

void CPresence::OpenNotice(const std::string& gbkText, bool showViewButton) {
    if (!m_views) return;
    // One window per notice; those the user closed go now.
    m_noticeWindows.remove_if([](const auto& w) { return w->dlg->Closed(); });
    auto window = std::make_unique<NoticeWindow>();
    window->view = m_views->MakeSysMsgView();
    // The view button opens the gift page in a web panel of its own.
    window->dlg = std::make_unique<CSysMsgDlg>(*window->view, gbkText, showViewButton, [this](const std::string& url) {
        // Created at the first use of a view button and then shared by all later notices.
        if (!m_giftPanels) m_giftPanels = std::make_unique<CWebPanels>(*m_views);
        m_giftPanels->Open(CWebPanelDlg::GiftTitle(), url);
    });
    const OwnProfile& own = m_session.Profile();
    window->dlg->SetGiftLogin(own.m_account, own.m_password);
    // The reference is taken before the move, which leaves the local pointer null. The dialog
    // itself stays at the same address, and it is already owned by the list when Open runs.
    CSysMsgDlg& dlg = *window->dlg;
    m_noticeWindows.push_back(std::move(window));
    dlg.Open();
}

std::list<CSysMsgDlg*> CPresence::NoticeWindows() const {
    std::list<CSysMsgDlg*> windows;
    for (const auto& w : m_noticeWindows) windows.push_back(w->dlg.get());
    return windows;
}

}  // namespace zq
