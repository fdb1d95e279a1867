/*
 * Turns the chat and history windows into printed lines that carry the friend's id, converting GBK
 * text to UTF-8 on the way out. The factory at the end creates and owns one view of each kind per
 * friend, and holds the single foreground pointer that the chat views share. Show, Hide and Flash
 * print only when the state changes, so repeated calls add no lines.
 */
#include "ui/text/text_chat_views.h"

#include "platform/gbk_text.h"

namespace zq::text {

namespace {

// A body on one line: its line breaks become " / ".
std::string OneLine(const std::string& gbk) {
    std::string out;
    std::string line;
    const std::string utf8 = GbkToUtf8(gbk);
    // The loop takes one step past the end to flush the last line. Empty lines are dropped, so
    // "a\r\n\r\nb" becomes "a / b".
    for (size_t i = 0; i <= utf8.size(); ++i) {
        if (i == utf8.size() || utf8[i] == '\n' || utf8[i] == '\r') {
            if (!line.empty()) out += (out.empty() ? "" : " / ") + line;
            line.clear();
        } else {
            line += utf8[i];
        }
    }
    return out;
}

std::string StyleText(const ChatTextStyle& style) {
    return "{rgb " + std::to_string(style.m_colour.r) + "," + std::to_string(style.m_colour.g) + "," +
           std::to_string(style.m_colour.b) + " h " + std::to_string(style.m_height) + "}";
}

// For id 7, header "Bob", body "hi\nyou" and a blue style of height 12 this gives "7 Bob | hi /
// you {rgb 0,0,255 h 12}"; with an empty header the bar follows the id directly.
std::string LineText(int32_t id, const std::string& header, const std::string& body, const ChatTextStyle& style) {
    std::string text = std::to_string(id) + " ";
    if (!header.empty()) text += GbkToUtf8(header) + " ";
    return text + "| " + OneLine(body) + " " + StyleText(style);
}

}  // namespace

void CTextChatView::Print(const std::string& utf8) { m_printer.Line("chat", std::to_string(m_friendId) + " " + utf8); }

// The input is kept as UTF-8 and converted at each read, so m_input still has the characters that
// GBK can't hold.
std::string CTextChatView::InputText() const { return Utf8ToGbk(m_input); }

void CTextChatView::SetInputText(const std::string& gbk) { m_input = GbkToUtf8(gbk); }

void CTextChatView::MarkUnsendable(const std::vector<TextRange>& ranges) {
    // The ranges are applied to the UTF-8 input, so they must be worked out from the text as it
    // stands now.
    if (!ranges.empty()) Print("unsendable " + MarkRanges(m_input, ranges));
}

void CTextChatView::SetTitle(const std::string& gbk) { Print("title " + GbkToUtf8(gbk)); }

SkinRect CTextChatView::ControlRect(int id) const {
    const auto it = m_controls.find(id);
    // A control that was never moved reports a default size of 60 by 22 at the origin.
    return it == m_controls.end() ? SkinRect{0, 0, 60, 22} : it->second;
}

void CTextChatView::ShowDisplay(bool shown) {
    // The flag starts as true, so a first call with true prints nothing.
    if (shown == m_displayShown) return;
    m_displayShown = shown;
    Print(shown ? "mode chat" : "mode message");
}

void CTextChatView::Show() {
    if (m_visible) return;
    m_visible = true;
    Print("shown");
}

void CTextChatView::Hide() {
    if (!m_visible) return;
    m_visible = false;
    // Only the view that holds the foreground clears it; otherwise hiding a background window
    // would take it from another one.
    if (m_views.Foreground() == this) m_views.SetForeground(nullptr);
    Print("hidden");
}

void CTextChatView::BringToFront() {
    m_views.SetForeground(this);
    // This alone ends a flashing spell, so the next Flash prints again; hiding the window doesn't.
    m_flashing = false;
    Print("front");
}

bool CTextChatView::IsForeground() const { return m_views.Foreground() == this; }

void CTextChatView::Flash() {
    if (m_flashing) return;
    m_flashing = true;
    Print("flashing");
}

void CTextChatView::AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) {
    m_printer.Line("chat-line", LineText(m_friendId, header, body, style));
}

void CTextHistoryView::Show() {
    if (m_visible) return;
    m_visible = true;
    m_printer.Line("history", std::to_string(m_friendId) + " shown");
}

void CTextHistoryView::Hide() {
    if (!m_visible) return;
    m_visible = false;
    m_printer.Line("history", std::to_string(m_friendId) + " hidden");
}

void CTextHistoryView::AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) {
    m_printer.Line("history-line", LineText(m_friendId, header, body, style));
}

std::optional<std::string> CTextHistoryView::AskSaveFileName(const std::string&, const std::string&) {
    std::optional<std::string> path = std::move(m_savePath);
    // A moved-from optional still holds a value, so without the reset the next call would answer
    // again instead of returning nothing.
    m_savePath.reset();
    return path;
}

IChatView& CTextChatViews::MakeChatView(int32_t friendId) {
    // The first request for a friend creates an empty slot that is filled below; later ones return
    // the same view with its input and state.
    auto& slot = m_chats[friendId];
    if (!slot) slot = std::make_unique<CTextChatView>(*this, m_printer, friendId);
    return *slot;
}

IHistoryView& CTextChatViews::MakeHistoryView(int32_t friendId) {
    auto& slot = m_histories[friendId];
    if (!slot) slot = std::make_unique<CTextHistoryView>(m_printer, friendId);
    return *slot;
}

CTextHistoryView* CTextChatViews::History(int32_t friendId) {
    // Uses find because the index operator would leave an empty slot behind. The result is null
    // until MakeHistoryView has run for that friend.
    const auto it = m_histories.find(friendId);
    return it == m_histories.end() ? nullptr : it->second.get();
}

}  // namespace zq::text
