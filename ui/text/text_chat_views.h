#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/messaging/chat_view.h"
#include "ui/messaging/chat_view_factory.h"
#include "ui/messaging/history_view.h"
#include "ui/text/console_printer.h"

namespace zq::text {

class CTextChatViews;

// A chat window as printed lines "chat: ID ..." and "chat-line: ID HEADER | BODY {style}". The input is
// what the commands put there; the window counts as foreground from being brought forward until another
// window of this front end is.
class CTextChatView : public IChatView {
public:
    CTextChatView(CTextChatViews& views, CConsolePrinter& printer, int32_t friendId)
        : m_views(views), m_printer(printer), m_friendId(friendId) {}

    void SetTitle(const std::string& gbk) override;
    void SetSendToolTip(const std::string&) override {}
    SkinRect WindowRect() const override { return m_window; }
    void SetWindowRect(const SkinRect& rect) override { m_window = rect; }
    SkinRect ControlRect(int id) const override;
    void MoveControl(int id, const SkinRect& rect) override { m_controls[id] = rect; }
    void ShowDisplay(bool shown) override;
    void Invalidate() override {}
    void Show() override;
    void Hide() override;
    bool IsVisible() const override { return m_visible; }
    void BringToFront() override;
    bool IsForeground() const override;
    void Flash() override;
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override;
    void ClearDisplay() override {}
    std::string InputText() const override;
    void SetInputText(const std::string& gbk) override;
    int InputSelectionStart() const override { return int(InputText().size()); }
    void SetInputCaret(int) override {}
    void ScrollInputCaret() override {}
    bool InputHasFocus() const override { return true; }
    void FocusInput() override {}
    std::string InputUtf8() const override { return m_input; }
    // "chat: ID unsendable TEXT" with each marked character in brackets.
    void MarkUnsendable(const std::vector<TextRange>& ranges) override;
    // What a command typed, before it becomes GBK.
    void SetInputUtf8(const std::string& utf8) { m_input = utf8; }
    bool TakeRightClick(int) override { return false; }
    bool HasSelection(int) const override { return false; }
    bool ClipboardHasText() const override { return false; }
    int PopupMenu(const std::vector<ChatMenuItem>&) override { return 0; }
    void EditCommand(int, int) override {}

private:
    void Print(const std::string& utf8);

    CTextChatViews& m_views;
    CConsolePrinter& m_printer;
    int32_t m_friendId;
    SkinRect m_window{0, 0, 0, 0};
    std::map<int, SkinRect> m_controls;
    std::string m_input;  // UTF-8
    bool m_visible = false;
    bool m_displayShown = true;
    bool m_flashing = false;  // printed once per flashing spell
};

// The history viewer as "history: ID ..." and "history-line: ID HEADER | BODY" lines; the search text and
// the save-as name are what the commands set.
class CTextHistoryView : public IHistoryView {
public:
    CTextHistoryView(CConsolePrinter& printer, int32_t friendId) : m_printer(printer), m_friendId(friendId) {}

    void SetWindowRect(const SkinRect&) override {}
    void Show() override;
    void Hide() override;
    bool IsVisible() const override { return m_visible; }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override;
    void ClearDisplay() override {}
    std::string SearchText() const override { return m_search; }
    std::optional<std::string> AskSaveFileName(const std::string&, const std::string&) override;
    bool TakeRightClick() override { return false; }
    int PopupMenu(const std::vector<ChatMenuItem>&) override { return 0; }
    void CopySelection() override {}

    void SetSearchText(const std::string& gbk) { m_search = gbk; }
    // The next save dialog answers with this name once.
    void AnswerSaveWith(const std::string& path) { m_savePath = path; }

private:
    CConsolePrinter& m_printer;
    int32_t m_friendId;
    bool m_visible = false;
    std::string m_search;
    std::optional<std::string> m_savePath;
};

// The views of the chat windows and the history viewer as printed lines.
class CTextChatViews : public IChatViewFactory {
public:
    explicit CTextChatViews(CConsolePrinter& printer) : m_printer(printer) {}

    IChatView& MakeChatView(int32_t friendId) override;
    IHistoryView& MakeHistoryView(int32_t friendId) override;

    CTextHistoryView* History(int32_t friendId);
    void SetForeground(const CTextChatView* view) { m_foreground = view; }
    const CTextChatView* Foreground() const { return m_foreground; }

private:
    CConsolePrinter& m_printer;
    std::map<int32_t, std::unique_ptr<CTextChatView>> m_chats;
    std::map<int32_t, std::unique_ptr<CTextHistoryView>> m_histories;
    const CTextChatView* m_foreground = nullptr;
};

}  // namespace zq::text
