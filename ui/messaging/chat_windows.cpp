/*
 * Keeps at most one chat window per friend id and hands out borrowed pointers to it. The openers
 * look in the map first and go through Create when the friend has no window yet, which needs both
 * the session and the view factory. Open leaves a new window hidden, while the other openers also
 * show it. Each of them can return null.
 */
#include "ui/messaging/chat_windows.h"

#include "ui/messaging/chat_session.h"
#include "ui/messaging/chat_dlg.h"
#include "ui/messaging/chat_view_factory.h"
#include "ui/shell/friend_tree.h"

namespace zq {

CChatWindows::CChatWindows() = default;

// Defined here because destroying the map's unique_ptrs needs the complete CChatDlg, which the
// header only forward-declares.
CChatWindows::~CChatWindows() { DestroyAll(); }

void CChatWindows::DestroyAll() { m_windows.clear(); }

// Windows call this through their lambda instead of holding a clock, so a clock set later also
// reaches existing windows.
int64_t CChatWindows::Now() const {
    if (m_wallClock) return m_wallClock();
    return m_session ? m_session->WallSeconds() : 0;
}

CChatDlg* CChatWindows::Find(int32_t friendId) {
    const auto it = m_windows.find(friendId);
    return it == m_windows.end() ? nullptr : it->second.get();
}

CChatDlg* CChatWindows::Create(int32_t friendId, const std::string& nickname) {
    if (!m_session || !m_views) return nullptr;
    IChatView& view = m_views->MakeChatView(friendId);
    auto window =
        std::make_unique<CChatDlg>(*m_session, *m_views, view, friendId, nickname, [this] { return Now(); });
    CChatDlg* made = window.get();
    // Filed before OnInitDialog, so a Find during initialisation already gives this window. The
    // assignment would destroy a window already filed under this id, hence callers try Find first.
    m_windows[friendId] = std::move(window);
    made->OnInitDialog();
    return made;
}

CChatDlg* CChatWindows::Open(int32_t friendId, const std::string& nickname) {
    if (CChatDlg* window = Find(friendId)) return window;
    CChatDlg* window = Create(friendId, nickname);
    if (window) window->SwitchToChatMode();
    return window;
}

CChatDlg* CChatWindows::OpenChatWindow(int32_t friendId) {
    if (!m_session) return nullptr;
    CFriendTree& tree = m_session->Tree();
    const CFriendInfo* record = tree.FindFriend(friendId);
    if (!record) return nullptr;  // none, or a blacklist entry
    tree.ApplyPendingOffline(friendId);
    if (CChatDlg* window = Find(friendId)) {
        window->BringToFront();
        if (window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
        // A window that is already visible is only raised; the focus timer starts just for one
        // that was hidden.
        if (!window->IsVisible()) {
            window->Show();
            window->StartFocusTimer();
        }
        return window;
    }
    CChatDlg* window = Open(friendId, record->m_nickname);
    if (window) {
        window->Show();
        window->BringToFront();
    }
    return window;
}

CChatDlg* CChatWindows::OpenLeaveMessageWindow(int32_t friendId) {
    if (!m_session) return nullptr;
    // A missing record does not stop this opener: the window is then made with an empty nickname.
    const CFriendInfo* record = m_session->Tree().FindAny(friendId);
    CChatDlg* window = Find(friendId);
    if (!window) {
        window = Create(friendId, record ? record->m_nickname : std::string());
        if (!window) return nullptr;
        window->SetMode(CChatDlg::kMessageMode);  // the template's height is the message-mode height
    } else if (window->Mode() == CChatDlg::kChatMode) {
        window->SwitchToMessageMode();
    }
    window->Show();
    window->BringToFront();
    return window;
}

CChatDlg* CChatWindows::OpenHistory(int32_t friendId) {
    CChatDlg* window = Find(friendId);
    if (window) {
        window->Show();
        window->BringToFront();
    } else {
        // This path has the friend check, so an id outside the friend group that has no window yet
        // gets null and no history.
        window = OpenChatWindow(friendId);
    }
    if (window) window->ShowHistory();
    return window;
}

}  // namespace zq
