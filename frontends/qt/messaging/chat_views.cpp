/*
 * Makes a friend's chat window or history viewer on the first request and returns that same window
 * on later ones. The two maps own the windows; the lookups lend plain pointers.
 */
#include "frontends/qt/messaging/chat_views.h"

#include "frontends/qt/messaging/chat_dlg_view.h"
#include "frontends/qt/messaging/history_dlg_view.h"

namespace zq {

CQtChatViews::CQtChatViews() = default;

CQtChatViews::~CQtChatViews() {
    // Viewers first: each is a child window of its chat window.
    m_histories.clear();
    // A chat window deleted earlier would take its child viewer along, and m_histories would then
    // delete it again.
    m_chats.clear();
}

IChatView& CQtChatViews::MakeChatView(int32_t friendId) {
    auto& slot = m_chats[friendId];
    if (!slot) slot = std::make_unique<CChatDlgView>(friendId);
    return *slot;
}

IHistoryView& CQtChatViews::MakeHistoryView(int32_t friendId) {
    auto& slot = m_histories[friendId];
    // Chat() is nullptr until MakeChatView has run for this friend, and the viewer would then be
    // built without an owner.
    if (!slot) slot = std::make_unique<CHistoryDlgView>(friendId, Chat(friendId));
    return *slot;
}

CChatDlgView* CQtChatViews::Chat(int32_t friendId) const {
    const auto it = m_chats.find(friendId);
    return it == m_chats.end() ? nullptr : it->second.get();
}

CHistoryDlgView* CQtChatViews::History(int32_t friendId) const {
    const auto it = m_histories.find(friendId);
    return it == m_histories.end() ? nullptr : it->second.get();
}

}  // namespace zq
