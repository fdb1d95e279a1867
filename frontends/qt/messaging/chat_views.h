#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "ui/messaging/chat_view_factory.h"

namespace zq {

class CChatDlgView;
class CHistoryDlgView;

// The Qt windows of the chat windows and their history viewers, one of each per friend, kept until the
// factory ends (it must outlive the main window that makes them). A viewer is a window of its own owned
// by its chat window.
class CQtChatViews : public IChatViewFactory {
public:
    CQtChatViews();
    ~CQtChatViews() override;
    CQtChatViews(const CQtChatViews&) = delete;
    CQtChatViews& operator=(const CQtChatViews&) = delete;

    IChatView& MakeChatView(int32_t friendId) override;
    IHistoryView& MakeHistoryView(int32_t friendId) override;

    // The windows made so far; nullptr when there is none for the friend.
    CChatDlgView* Chat(int32_t friendId) const;
    CHistoryDlgView* History(int32_t friendId) const;

private:
    std::map<int32_t, std::unique_ptr<CChatDlgView>> m_chats;
    std::map<int32_t, std::unique_ptr<CHistoryDlgView>> m_histories;
};

}  // namespace zq
