/*
 * Registers the chat and history commands with the interpreter. A typed line goes through ParseId
 * and the withId wrapper, which hands a checked id and text to the command's own action. That
 * action finds or opens a window in the dialog's chat windows and drives it through OnCommand with
 * a button's id, so the window's own command handling does the work. Typed text, a search text or
 * a save path has to be placed in the view before that call. The history paging, search and save
 * commands work only on a history that is already shown.
 */
#include <climits>
#include <sstream>

#include "platform/gbk_text.h"
#include "ui/messaging/chat_dlg.h"
#include "ui/messaging/chat_windows.h"
#include "ui/text/buddy_commands.h"
#include "ui/text/text_chat_views.h"

namespace zq::text {

namespace {

// "ID" or "ID TEXT": the id, and the rest after one separating space.
bool ParseId(const std::string& rest, int32_t& id, std::string& text) {
    std::istringstream in(rest);
    long long value = 0;
    // Reading into a long long lets a number such as 3000000000 arrive whole and be refused here
    // instead of being narrowed to a different id. A number too big even for long long fails the
    // extraction itself.
    if (!(in >> value) || value < INT32_MIN || value > INT32_MAX) return false;
    id = int32_t(value);
    std::string tail;
    std::getline(in, tail);
    // All leading spaces go, while inner and trailing ones stay: "7   hi there" gives id 7 and
    // text "hi there". A line with only the id gives an empty text, which still counts as parsed.
    const size_t start = tail.find_first_not_of(' ');
    text = start == std::string::npos ? std::string() : tail.substr(start);
    return true;
}

// The line as typed: the window checks it before it becomes GBK.
void TypeInto(CChatDlg& window, const std::string& utf8) {
    // The cast succeeds only for the text front end's own view, which takes the UTF-8 unchanged;
    // any other view gets text already converted to GBK.
    if (auto* view = dynamic_cast<CTextChatView*>(&window.View()))
        view->SetInputUtf8(utf8);
    else
        window.View().SetInputText(Utf8ToGbk(utf8));
}

}  // namespace

// The registered actions keep references to the dialog, its chat windows and the printer, so all
// three must outlive the interpreter's use of these commands. The view factory is set first,
// before any command here can open a window.
void AddChatCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer) {
    CChatWindows& windows = dlg.ChatWindows();
    // The chat windows get their views from this front end's factory.
    windows.SetViewFactory(dlg.Views().chat);

    // Runs `action` with the parsed id and text, or prints the usage.
    auto withId = [&printer](const std::string& usage, bool needsText, auto action) {
        // usage, needsText and action are copied because the returned function runs long after
        // this call has ended.
        return [&printer, usage, needsText, action](const std::string& rest) {
            int32_t id = 0;
            std::string text;
            // With needsText set, "say 12" prints the usage; without it, "chat 12" reaches the
            // action with an empty text.
            if (!ParseId(rest, id, text) || (needsText && text.empty())) {
                printer.Error("usage: " + usage);
                return;
            }
            action(id, text);
        };
    };
    // Looks up the shown history without opening one. On null the error is already printed, so
    // callers just return.
    auto viewer = [&windows, &printer](int32_t id) -> CHistoryDlg* {
        CChatDlg* window = windows.Find(id);
        if (!window || !window->HistoryViewer()) {
            printer.Error("no history shown for " + std::to_string(id) + ": use history ID");
            return nullptr;
        }
        return window->HistoryViewer();
    };

    commands.AddCommand("chat", "chat ID", "open the chat window of friend ID (a double click in the tree)",
                        withId("chat ID", false, [&windows, &printer](int32_t id, const std::string&) {
                            if (!windows.OpenChatWindow(id)) printer.Error(std::to_string(id) + " is not a friend");
                        }));
    commands.AddCommand("say", "say ID TEXT", "type TEXT into the chat window of friend ID and send it (chat mode)",
                        withId("say ID TEXT", true, [&windows, &printer](int32_t id, const std::string& text) {
                            CChatDlg* window = windows.OpenChatWindow(id);
                            if (!window) {
                                printer.Error(std::to_string(id) + " is not a friend");
                                return;
                            }
                            // The text must be in the input before kSend, because the command
                            // carries only the button's id.
                            TypeInto(*window, text);
                            window->OnCommand(CChatDlg::kSend);
                        }));
    commands.AddCommand("leave", "leave ID TEXT", "send TEXT to ID as a left message (message mode)",
                        withId("leave ID TEXT", true, [&windows, &printer](int32_t id, const std::string& text) {
                            CChatDlg* window = windows.OpenLeaveMessageWindow(id);
                            if (!window) {
                                printer.Error("no chat window can be made yet");
                                return;
                            }
                            TypeInto(*window, text);
                            window->OnCommand(CChatDlg::kSend);
                        }));
    commands.AddCommand("next", "next", "open the oldest unread item (the show-message hot key)",
                        [&dlg](const std::string&) { dlg.OnHotKey(); });
    commands.AddCommand("history", "history ID", "show the chat history with ID (friend menu 查看聊天记录)",
                        withId("history ID", false, [&windows, &printer](int32_t id, const std::string&) {
                            if (!windows.OpenHistory(id)) printer.Error(std::to_string(id) + " is not a friend");
                        }));
    // viewer is a local, so each history action captures its own copy.
    commands.AddCommand("history-prev", "history-prev ID", "the history's previous page (上一页)",
                        withId("history-prev ID", false, [viewer](int32_t id, const std::string&) {
                            if (CHistoryDlg* v = viewer(id)) v->OnCommand(CHistoryDlg::kPrevious);
                        }));
    commands.AddCommand("history-next", "history-next ID", "the history's next page (下一页)",
                        withId("history-next ID", false, [viewer](int32_t id, const std::string&) {
                            if (CHistoryDlg* v = viewer(id)) v->OnCommand(CHistoryDlg::kNext);
                        }));
    // TEXT is optional here: "history-search 12" replaces the search text with an empty one and
    // still runs the search.
    commands.AddCommand("history-search", "history-search ID TEXT", "search the history's texts for TEXT (搜索)",
                        withId("history-search ID TEXT", false, [viewer](int32_t id, const std::string& text) {
                            CHistoryDlg* v = viewer(id);
                            if (!v) return;
                            if (auto* view = dynamic_cast<CTextHistoryView*>(&v->View())) view->SetSearchText(Utf8ToGbk(text));
                            v->OnCommand(CHistoryDlg::kSearch);
                        }));
    commands.AddCommand("history-save", "history-save ID PATH", "save the listed history records as text (保存)",
                        withId("history-save ID PATH", true, [viewer](int32_t id, const std::string& path) {
                            CHistoryDlg* v = viewer(id);
                            if (!v) return;
                            // The answer is stored before kSave runs, so the path is ready when
                            // the save needs it. The path is passed on as typed, spaces included,
                            // without conversion to GBK.
                            if (auto* view = dynamic_cast<CTextHistoryView*>(&v->View())) view->AnswerSaveWith(path);
                            v->OnCommand(CHistoryDlg::kSave);
                        }));
}

}  // namespace zq::text
