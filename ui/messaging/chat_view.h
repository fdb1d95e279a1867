#pragma once
#include <string>
#include <vector>

#include "platform/gbk_text.h"
#include "ui/messaging/chat_text_style.h"
#include "ui/shell/skin_canvas.h"

namespace zq {

class CChatDlg;

// One item of a context menu the chat window or the history viewer shows.
struct ChatMenuItem {
    int m_command = 0;
    std::string m_text;  // GBK
    bool m_enabled = true;
    bool operator==(const ChatMenuItem&) const = default;
};

// What CChatDlg asks of its window. Rectangles are relative to the window's top-left corner, except the
// window rectangle itself (screen). Texts are GBK.
class IChatView {
public:
    virtual ~IChatView() = default;

    // The window's events (keys, clicks, moves, sizes, close) go to `dlg`; nullptr when it goes.
    virtual void Bind(CChatDlg* dlg) { (void)dlg; }

    virtual void SetTitle(const std::string& gbk) = 0;
    virtual void SetSendToolTip(const std::string& gbk) = 0;
    virtual SkinRect WindowRect() const = 0;
    virtual void SetWindowRect(const SkinRect& rect) = 0;
    virtual SkinRect ControlRect(int id) const = 0;
    virtual void MoveControl(int id, const SkinRect& rect) = 0;
    virtual void ShowDisplay(bool shown) = 0;
    virtual void Invalidate() = 0;

    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void BringToFront() = 0;
    virtual bool IsForeground() const = 0;
    // Flashes caption and taskbar button until the window comes to the foreground.
    virtual void Flash() = 0;

    // The conversation display.
    virtual void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) = 0;
    virtual void ClearDisplay() = 0;  // text, links and scroll state

    // The input box.
    virtual std::string InputText() const = 0;
    virtual void SetInputText(const std::string& gbk) = 0;
    virtual int InputSelectionStart() const = 0;
    virtual void SetInputCaret(int position) = 0;
    virtual void ScrollInputCaret() = 0;
    virtual bool InputHasFocus() const = 0;
    virtual void FocusInput() = 0;
    // The input as typed, in UTF-8 with "\r\n" line breaks, before it becomes GBK for the wire.
    virtual std::string InputUtf8() const = 0;
    // Marks the characters that cannot be sent (byte ranges of InputUtf8()); an empty list or a new input
    // text clears the marks.
    virtual void MarkUnsendable(const std::vector<TextRange>& ranges) = 0;

    // Context menus: the right-button flag of a control (display 10005, input 1005), read and cleared.
    virtual bool TakeRightClick(int controlId) = 0;
    virtual bool HasSelection(int controlId) const = 0;
    virtual bool ClipboardHasText() const = 0;
    // Shows the menu at the cursor; the chosen command, 0 for none.
    virtual int PopupMenu(const std::vector<ChatMenuItem>& items) = 0;
    // Copy, cut or paste on the control.
    virtual void EditCommand(int controlId, int command) = 0;
};

}  // namespace zq
