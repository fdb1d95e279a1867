#pragma once
// The main window's map from a friend's user id to that friend's CChatDlg: created on first need, hidden,
// never destroyed before the client ends.
// Pinned calls other areas rely on (keep them): Find, Open.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zq {

class CChatDlg;
class IChatViewFactory;
class IChatSession;

// Windows are made only once both the session (CDelivery attaches it) and the front end's view factory
// are known; before that Open and the openers give none.
class CChatWindows {
public:
    using WallClock = std::function<int64_t()>;

    CChatWindows();
    ~CChatWindows();
    CChatWindows(const CChatWindows&) = delete;
    CChatWindows& operator=(const CChatWindows&) = delete;

    void Attach(IChatSession& session) { m_session = &session; }
    void SetViewFactory(IChatViewFactory& views) { m_views = &views; }
    // Seconds since 1970 for headers and history records; the session's wall time unless set.
    void SetWallClock(WallClock clock) { m_wallClock = std::move(clock); }

    CChatDlg* Find(int32_t friendId);
    // The window of this friend, created hidden in chat mode when there is none yet.
    CChatDlg* Open(int32_t friendId, const std::string& nickname);

    // The main window's OpenChatWindow: nothing for an id outside the friend group; a pending offline
    // notice is applied; the window is shown in chat mode and brought forward.
    CChatDlg* OpenChatWindow(int32_t friendId);
    // The leave-message opening: the window in message mode, shown.
    CChatDlg* OpenLeaveMessageWindow(int32_t friendId);
    // "查看聊天记录": the friend's window shown (made as OpenChatWindow does), then its history.
    CChatDlg* OpenHistory(int32_t friendId);

    // The client ends: every window saves its history and goes.
    void DestroyAll();
    size_t Count() const { return m_windows.size(); }

private:
    CChatDlg* Create(int32_t friendId, const std::string& nickname);
    int64_t Now() const;

    IChatSession* m_session = nullptr;
    IChatViewFactory* m_views = nullptr;
    WallClock m_wallClock;
    std::map<int32_t, std::unique_ptr<CChatDlg>> m_windows;
};

}  // namespace zq
