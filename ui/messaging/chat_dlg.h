#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/messaging/chat_session.h"
#include "ui/messaging/chat_text_style.h"
#include "ui/messaging/chat_view.h"
#include "ui/messaging/history_dlg.h"
#include "ui/messaging/history_file.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

class IChatViewFactory;
struct GbkEncoding;

// The conversation window with one friend: chat mode (display above the input, lines go through the
// delivery and into the history) or message mode (130 pixels shorter, lines go to the server as
// LeaveMessage). Made once per friend by CChatWindows and kept until the client ends; closing only hides.
// Timers (this object as owner) come from the session's event loop; wall time from the given clock.
class CChatDlg {
public:
    using WallClock = std::function<int64_t()>;

    static constexpr int kTemplateId = 136;
    // The template's size in pixels (279 x 197 dialog units of 9-point text): the message-mode size.
    static constexpr int kTemplateWidth = 418;
    static constexpr int kTemplateHeight = 296;
    static constexpr int kChatModeExtra = 130;
    static constexpr int kMinWidth = 200;
    static constexpr uint8_t kChatMode = 0;
    static constexpr uint8_t kMessageMode = 1;
    static constexpr int kOwnHeightSmall = 180;
    static constexpr int kOwnHeightLarge = 240;
    static constexpr int kNoticeHeight = 190;

    enum ControlId {
        kCancel = 2, kMessageModeButton = 3, kChatModeButton = 4, kFontButton = 5, kFaceButton = 6,
        kInput = 1005, kSend = 1006, kHistoryButton = 1012, kDisplay = 10005,
    };
    enum Timer { kFocusTimer = 5, kMenuTimer = 6, kFlashTimer = 10, kSaveTimer = 12 };
    static constexpr uint32_t kFocusTimerMs = 1;
    static constexpr uint32_t kMenuTimerMs = 100;
    static constexpr uint32_t kFlashTimerMs = 1000;
    static constexpr uint32_t kSaveTimerMs = 300000;
    enum MenuCommand { kDisplayCopy = 32784, kInputPaste = 32786, kInputCut = 32787, kInputCopy = 32788 };
    // The keys the send-key handling looks at.
    enum class Key { kEnter, kS, kOther };

    CChatDlg(IChatSession& session, IChatViewFactory& views, IChatView& view, int32_t friendId,
             std::string nickname, WallClock wallClock);
    ~CChatDlg();
    CChatDlg(const CChatDlg&) = delete;
    CChatDlg& operator=(const CChatDlg&) = delete;

    // Title, tool tip, template size, layout, the history file, timers 5, 6 and 12.
    void OnInitDialog();

    void SetMode(uint8_t mode);
    void SwitchToChatMode();
    void SwitchToMessageMode();
    void Layout();
    // A proposed new window rectangle; a width below 200 is ignored (false).
    bool OnSize(const SkinRect& windowRect);
    void OnMove();

    void Show() { m_view.Show(); }
    bool IsVisible() const { return m_view.IsVisible(); }
    void BringToFront() { m_view.BringToFront(); }
    void StartFocusTimer();
    void StartFlashing();
    void OnTimer(int id);

    void SendCurrentText();
    // The message pre-translation: true when the key was consumed.
    bool PreTranslateKey(Key key, bool alt);
    void OnCommand(int id);

    void ShowIncomingMessage(int32_t senderId, const std::string& senderName, const std::string& text, int32_t red,
                             int32_t green, int32_t blue, int32_t height);
    // The text of an InstantMessage the friend did not acknowledge in time.
    void ShowUndeliveredNotice(const std::string& sentText);

    // The main window's "查看聊天记录": save, create or reload the viewer, show it under the window.
    void ShowHistory();
    // Button 1012: like ShowHistory, but an existing viewer is hidden when it was visible.
    void OnHistoryButton();

    void AddHistoryRecord(int32_t senderId, int32_t receiverId, const std::string& senderName, const std::string& text);
    // Writes the whole list when dirty; a failed write keeps the flag so the next save tries again.
    bool SaveHistory();

    void OnClose();
    void OnCancel();

    // The panels and strips over the skinned background, for the current mode and window size.
    void DrawBackground(ISkinCanvas& dc) const;

    void SetOwnStyle(const ChatTextStyle& style) { m_ownStyle = style; }

    int32_t FriendId() const { return m_friendId; }
    const std::string& FriendNickname() const { return m_friendNickname; }
    uint8_t Mode() const { return m_mode; }
    const ChatTextStyle& OwnStyle() const { return m_ownStyle; }
    const CChatHistory& History() const { return m_history; }
    bool HistoryDirty() const { return m_historyDirty != 0; }
    bool RepaintFrame() const { return m_repaintFrame != 0; }
    CHistoryDlg* HistoryViewer() const { return m_historyViewer.get(); }
    IChatView& View() const { return m_view; }
    // The history file of this friend; empty while the user is not known yet.
    std::string HistoryFilePath() const;

private:
    void ShowViewerUnder();
    void CreateViewer();
    void OnMenuTimer();
    void InsertNewLine();
    // True when the typed text has a GBK form for every character, or the user, shown the others, sends anyway.
    bool UserLetsItGo(const GbkEncoding& typed);

    IChatSession& m_session;
    IChatViewFactory& m_views;
    IChatView& m_view;
    WallClock m_wallClock;

    int32_t m_friendId;
    std::string m_friendNickname;  // GBK
    uint8_t m_mode = kChatMode;
    ChatTextStyle m_ownStyle;
    std::unique_ptr<CHistoryDlg> m_historyViewer;
    CChatHistory m_history;
    uint8_t m_historyDirty = 0;
    int32_t m_repaintFrame = 1;
    std::string m_inputText;
};

}  // namespace zq
