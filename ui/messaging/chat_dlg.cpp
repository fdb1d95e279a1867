#include "ui/messaging/chat_dlg.h"

#include "core/package.h"
#include "core/ports/event_loop.h"
#include "core/ports/notice_port.h"
#include "config/user_paths.h"
#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "ui/messaging/chat_view_factory.h"
#include "ui/messaging/messaging_texts.h"
#include "ui/shell/friend_tree.h"
#include "ui/shell/profile_card.h"

namespace zq {

namespace {

// Strips ASCII white space from both ends and keeps it inside; a text of nothing else comes back
// empty, which SendCurrentText takes as nothing to send. Searching bytes is fine for GBK, whose
// second bytes start at 0x40, above all of these characters.
std::string Trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Moves a rectangle to a new corner with its size unchanged, so Layout can place buttons without
// knowing their dimensions.
SkinRect Sized(const SkinRect& r, int x, int y) { return {x, y, x + r.Width(), y + r.Height()}; }

}  // namespace

CChatDlg::CChatDlg(IChatSession& session, IChatViewFactory& views, IChatView& view, int32_t friendId,
                   std::string nickname, WallClock wallClock)
    : m_session(session),
      m_views(views),
      m_view(view),
      m_wallClock(std::move(wallClock)),
      m_friendId(friendId),
      m_friendNickname(std::move(nickname)) {
    m_ownStyle.m_face = MessagingTexts::FontFace();
    m_ownStyle.m_height = kOwnHeightSmall;
    m_view.Bind(this);
}

CChatDlg::~CChatDlg() {
    // Unbinding comes first so the view no longer refers to a dialog that is going away. The last
    // save needs the members and the session still alive, and the timers must go because their
    // callbacks capture this object.
    m_view.Bind(nullptr);
    SaveHistory();
    for (int id : {kFocusTimer, kMenuTimer, kFlashTimer, kSaveTimer}) m_session.Loop().KillTimer(this, id);
}

std::string CChatDlg::HistoryFilePath() const {
    const int32_t userId = m_session.Profile().m_userId;
    // Without a user the path would be the bare "common" settings file: no history there.
    if (userId == 0) return {};
    return HistoryPath(userId, m_friendId);
}

void CChatDlg::OnInitDialog() {
    m_view.SetTitle(FormatText(MessagingTexts::Title(), m_friendNickname));
    const SkinRect at = m_view.WindowRect();
    m_view.SetWindowRect({at.left, at.top, at.left + kTemplateWidth, at.top + kTemplateHeight});
    m_view.SetSendToolTip(m_session.GetSettings().m_hotKeySend == 1 ? MessagingTexts::SendTipEnter()
                                                                     : MessagingTexts::SendTipAltS());
    SetMode(m_mode);

    const std::string path = HistoryFilePath();
    if (!path.empty()) CHistoryFile::LoadFile(path, m_history);
    m_historyDirty = 0;

    IEventLoop& loop = m_session.Loop();
    loop.SetTimer(this, kFocusTimer, kFocusTimerMs, [this] { OnTimer(kFocusTimer); });
    loop.SetTimer(this, kMenuTimer, kMenuTimerMs, [this] { OnTimer(kMenuTimer); });
    loop.SetTimer(this, kSaveTimer, kSaveTimerMs, [this] { OnTimer(kSaveTimer); });
}

void CChatDlg::SetMode(uint8_t mode) {
    m_mode = mode;
    m_view.ShowDisplay(mode == kChatMode);
    Layout();
    m_view.Invalidate();
}

void CChatDlg::SwitchToChatMode() {
    const SkinRect r = m_view.WindowRect();
    // Resized with the top left corner fixed, and before SetMode so that Layout sees the new
    // height.
    m_view.SetWindowRect({r.left, r.top, r.right, r.bottom + kChatModeExtra});
    SetMode(kChatMode);
}

void CChatDlg::SwitchToMessageMode() {
    const SkinRect r = m_view.WindowRect();
    m_view.SetWindowRect({r.left, r.top, r.right, r.bottom - kChatModeExtra});
    SetMode(kMessageMode);
}

// Places the controls from the current window size. For a window 426 high in chat mode, the
// display ends at 246, the font and face buttons end at 272 and the input spans 274 to 386. At 296
// high in message mode those buttons sit at the top and the input spans 56 to 257. DrawBackground
// paints its panels around the same positions, so the offsets in both must change together.
void CChatDlg::Layout() {
    const SkinRect window = m_view.WindowRect();
    const int w = window.Width(), h = window.Height();
    m_view.MoveControl(kDisplay, {6, 30, 6 + w - 31, 30 + h - 210});
    const SkinRect font = m_view.ControlRect(kFontButton);
    const SkinRect face = m_view.ControlRect(kFaceButton);
    if (m_mode == kChatMode) {
        m_view.MoveControl(kFontButton, Sized(font, font.left, h - 154 - font.Height()));
        m_view.MoveControl(kFaceButton, Sized(face, face.left, h - 154 - face.Height()));
        m_view.MoveControl(kInput, {6, h - 152, 6 + w - 13, h - 152 + 112});
    } else {
        m_view.MoveControl(kFontButton, Sized(font, 15, 30));
        m_view.MoveControl(kFaceButton, Sized(face, 45, 30));
        m_view.MoveControl(kInput, {6, 56, 6 + w - 13, 56 + h - 95});
    }
    const SkinRect send = m_view.ControlRect(kSend);
    m_view.MoveControl(kSend, Sized(send, w - 6 - send.Width(), h - 6 - send.Height()));
    const SkinRect cancel = m_view.ControlRect(kCancel);
    m_view.MoveControl(kCancel, Sized(cancel, w - 82 - cancel.Width(), h - 6 - cancel.Height()));
    for (int id : {kMessageModeButton, kChatModeButton, kHistoryButton}) {
        const SkinRect r = m_view.ControlRect(id);
        m_view.MoveControl(id, Sized(r, r.left, h - 6 - r.Height()));
    }
}

bool CChatDlg::OnSize(const SkinRect& windowRect) {
    // Refused before anything is touched, so the window and its controls keep their old places.
    // Height has no such limit here.
    if (windowRect.Width() < kMinWidth) return false;
    m_view.SetWindowRect(windowRect);
    Layout();
    if (m_historyViewer) m_historyViewer->PlaceUnder(windowRect);
    m_repaintFrame = 1;
    m_view.Invalidate();
    return true;
}

void CChatDlg::OnMove() {
    if (m_historyViewer) m_historyViewer->PlaceUnder(m_view.WindowRect());
}

void CChatDlg::StartFocusTimer() {
    m_session.Loop().SetTimer(this, kFocusTimer, kFocusTimerMs, [this] { OnTimer(kFocusTimer); });
}

void CChatDlg::StartFlashing() {
    m_session.Loop().SetTimer(this, kFlashTimer, kFlashTimerMs, [this] { OnTimer(kFlashTimer); });
}

void CChatDlg::OnTimer(int id) {
    IEventLoop& loop = m_session.Loop();
    switch (id) {
        case kFocusTimer:
            // Killed on its first tick, making it a one-shot: focus is taken once, just after the
            // event that started it. The flash timer instead repeats until the window is in the
            // foreground, while the menu and save timers keep running.
            loop.KillTimer(this, kFocusTimer);
            m_view.BringToFront();
            m_view.FocusInput();
            break;
        case kMenuTimer:
            OnMenuTimer();
            break;
        case kFlashTimer:
            if (m_view.IsForeground())
                loop.KillTimer(this, kFlashTimer);
            else
                m_view.Flash();
            break;
        case kSaveTimer:
            SaveHistory();
            break;
        default:
            break;
    }
}

void CChatDlg::OnMenuTimer() {
    // At most one flag per tick, the display's first.
    if (m_view.TakeRightClick(kDisplay)) {
        const int chosen = m_view.PopupMenu({{kDisplayCopy, MessagingTexts::Copy(), m_view.HasSelection(kDisplay)}});
        if (chosen == kDisplayCopy) m_view.EditCommand(kDisplay, chosen);
    } else if (m_view.TakeRightClick(kInput)) {
        // Cut and copy are enabled only with a selection, and paste only when the clipboard has
        // text. A result of 0 means there is no command to run.
        const bool selection = m_view.HasSelection(kInput);
        const int chosen = m_view.PopupMenu({{kInputCut, MessagingTexts::Cut(), selection},
                                             {kInputCopy, MessagingTexts::Copy(), selection},
                                             {kInputPaste, MessagingTexts::Paste(), m_view.ClipboardHasText()}});
        if (chosen != 0) m_view.EditCommand(kInput, chosen);
    }
}

bool CChatDlg::UserLetsItGo(const GbkEncoding& typed) {
    if (typed.m_lost.empty()) return true;
    // Told before it goes: the marked characters reach the friend as "?", or the user edits them.
    m_view.MarkUnsendable(typed.m_lost);
    return m_session.Notices().Confirm(MessagingTexts::UnsendableLine()) == 1;
}

void CChatDlg::SendCurrentText() {
    const GbkEncoding typed = EncodeGbk(m_view.InputUtf8());
    m_inputText = typed.m_gbk;
    const OwnProfile& own = m_session.Profile();
    // What the wire carries of the line, cut where a string field ends, so that the own display and the
    // history hold exactly what the friend gets.
    const std::string text(GbkPrefix(Trimmed(m_inputText), kMaxStringBytes));
    if (m_mode == kMessageMode) {
        if (text.empty()) return;  // the input keeps its text and the focus stays where it was
        if (!UserLetsItGo(typed)) {
            m_view.FocusInput();
            return;
        }
        LeaveMessage message{own.m_userId, m_friendId, own.m_nickname, text, m_ownStyle.m_colour.r,
                             m_ownStyle.m_colour.g, m_ownStyle.m_colour.b, m_ownStyle.m_height};
        m_session.SendToServer(*message.Encode());
        m_inputText.clear();
        m_view.SetInputText({});
    } else if (!text.empty()) {
        if (!m_session.Tree().IsFriend(m_friendId)) {
            m_inputText.clear();
            m_view.SetInputText({});
            m_session.Notices().ShowNotice(MessagingTexts::NotAFriend());
        } else if (UserLetsItGo(typed)) {
            m_view.AppendMessage(ChatHeader(own.m_nickname, m_wallClock()), text, m_ownStyle);
            m_session.SendInstantMessage(m_friendId, text, m_ownStyle.m_colour.r, m_ownStyle.m_colour.g,
                                         m_ownStyle.m_colour.b, m_ownStyle.m_height);
            AddHistoryRecord(own.m_userId, m_friendId, own.m_nickname, text);
            m_inputText.clear();
            m_view.SetInputText({});
        }
    }
    m_view.FocusInput();
}

void CChatDlg::InsertNewLine() {
    const std::string text = m_view.InputText();
    // A negative position becomes 0 and one past the end becomes the text length, so substr cannot
    // throw. With "abcd" and position 2 the text becomes "ab", a line break, "cd", and the caret
    // lands at 4. Selected text is not replaced; the break goes in front of it.
    const size_t p = std::min(size_t(std::max(m_view.InputSelectionStart(), 0)), text.size());
    const std::string changed = text.substr(0, p) + "\r\n" + text.substr(p);
    m_view.SetInputText(changed);
    m_view.SetInputCaret(int(p == text.size() ? changed.size() : p + 2));
    m_view.ScrollInputCaret();
}

bool CChatDlg::PreTranslateKey(Key key, bool alt) {
    // With 0, Alt+S sends and Enter is left to the dialog. With 1, Enter sends and Alt+Enter
    // breaks the line, both only while the input has the focus.
    const int setting = m_session.GetSettings().m_hotKeySend;
    if (alt) {
        if (setting == 0 && key == Key::kS) {
            SendCurrentText();
            return false;  // the key goes on to the dialog
        }
        if (setting == 1 && key == Key::kEnter && m_view.InputHasFocus()) {
            InsertNewLine();
            return true;
        }
        return false;
    }
    if (key == Key::kEnter && m_view.InputHasFocus() && setting == 1) {
        SendCurrentText();
        return true;
    }
    return false;
}

void CChatDlg::OnCommand(int id) {
    switch (id) {
        case kSend: SendCurrentText(); break;
        case kHistoryButton: OnHistoryButton(); break;
        case kCancel: OnCancel(); break;
        case kMessageModeButton: SwitchToMessageMode(); break;
        case kChatModeButton: SwitchToChatMode(); break;
        default: break;  // font and emoticon pickers belong to their own windows
    }
}

// Only displays the line; recording it takes a separate AddHistoryRecord call. Colour and height
// come from the arguments, the font face from the local texts.
void CChatDlg::ShowIncomingMessage(int32_t senderId, const std::string& senderName, const std::string& text,
                                   int32_t red, int32_t green, int32_t blue, int32_t height) {
    (void)senderId;
    ChatTextStyle style;
    style.m_face = MessagingTexts::FontFace();
    style.m_height = height;
    style.m_colour = {red, green, blue};
    m_view.AppendMessage(ChatHeader(senderName, m_wallClock()), text, style);
}

void CChatDlg::ShowUndeliveredNotice(const std::string& sentText) {
    ChatTextStyle style;
    style.m_face = MessagingTexts::FontFace();
    style.m_height = kNoticeHeight;
    style.m_colour = {0, 0, 255};
    m_view.AppendMessage({}, FormatText(MessagingTexts::Undelivered(), sentText), style);
}

void CChatDlg::CreateViewer() {
    IHistoryView& view = m_views.MakeHistoryView(m_friendId);
    // The path is passed as a function, so it is worked out when the viewer asks and follows the
    // signed-in user at that time.
    m_historyViewer = std::make_unique<CHistoryDlg>(m_session.Loop(), view, m_friendId, [this] { return HistoryFilePath(); });
    m_historyViewer->OnInitDialog();
}

void CChatDlg::ShowViewerUnder() {
    m_historyViewer->PlaceUnder(m_view.WindowRect());
    m_historyViewer->View().Show();
}

void CChatDlg::ShowHistory() {
    SaveHistory();
    if (!m_historyViewer)
        CreateViewer();
    else
        m_historyViewer->Refresh();
    ShowViewerUnder();
    // Comes last so that the chat window, not the viewer just shown, ends up in front.
    m_view.BringToFront();
}

void CChatDlg::OnHistoryButton() {
    SaveHistory();
    if (!m_historyViewer) {
        CreateViewer();
        ShowViewerUnder();
        return;
    }
    // Reloads even when the click is about to hide the viewer.
    m_historyViewer->Refresh();
    if (m_historyViewer->View().IsVisible())
        m_historyViewer->View().Hide();
    else
        ShowViewerUnder();
}

void CChatDlg::AddHistoryRecord(int32_t senderId, int32_t receiverId, const std::string& senderName,
                                const std::string& text) {
    (void)receiverId;  // implied by the file
    m_history.Add(senderId, senderName, uint32_t(m_wallClock()), text);
    m_historyDirty = 1;
}

bool CChatDlg::SaveHistory() {
    if (!m_historyDirty) return true;
    const std::string path = HistoryFilePath();
    // A missing path counts as a failure, so records made before the user is known stay dirty and
    // are kept in memory.
    if (path.empty() || !CHistoryFile::SaveFile(path, m_history)) return false;
    m_historyDirty = 0;
    return true;
}

void CChatDlg::OnClose() {
    m_repaintFrame = 1;
    m_view.ClearDisplay();
    OnCancel();
}

void CChatDlg::DrawBackground(ISkinCanvas& dc) const {
    const SkinRect window = m_view.WindowRect();
    const int w = window.Width(), h = window.Height();
    auto panel = [&dc](int left, int top, int right, int bottom) {
        CProfileCard::DrawPanelFrame(dc, left, top, right, bottom);
        dc.FillRect({left + 1, top + 1, right - 1, bottom - 1}, kSkinWhite);
    };
    if (m_mode == kChatMode) {
        // At height 426 the upper panel spans 28 to 247 and the lower one 273 to 388, each
        // enclosing its control from Layout. The title strip starts at 246, behind the font and
        // face buttons.
        panel(4, 28, w - 5, h - 179);
        panel(4, h - 153, w - 5, h - 38);
        CProfileCard::DrawTitleStrip(dc, 4, h - 180, w - 9);
    } else {
        panel(4, 55, w - 5, h - 38);
        CProfileCard::DrawTitleStrip(dc, 4, 28, w - 9);
    }
}

// Clears what is on screen but leaves the history list and the timers alone, so unsaved records
// are still written while the window is hidden.
void CChatDlg::OnCancel() {
    if (m_historyViewer) m_historyViewer->View().Hide();
    m_inputText.clear();
    m_view.SetInputText({});
    m_view.ClearDisplay();
    m_repaintFrame = 1;
    m_view.Hide();
}

}  // namespace zq
