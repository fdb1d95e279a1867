/*
 * Shows a friend's history file page by page, through two levels of indexing: m_file holds the
 * records, m_shown lists the positions that are currently listed, and m_first and m_last are
 * positions in m_shown. Loading fills m_shown with every position and a search narrows it, so
 * paging and saving work the same on both. Loading and searching don't draw at once but start a
 * short timer, whose tick shows the last page.
 */
#include "ui/messaging/history_dlg.h"

#include <algorithm>

#include "platform/file_system.h"
#include "ui/messaging/messaging_texts.h"
#include "ui/shell/profile_card.h"

namespace zq {

CHistoryDlg::CHistoryDlg(IEventLoop& loop, IHistoryView& view, int32_t friendId, PathFn historyPath)
    : m_loop(loop), m_view(view), m_friendId(friendId), m_historyPath(std::move(historyPath)) {
    m_view.Bind(this);
}

// Both timer callbacks capture this object and the view holds a pointer to it, so all three ties
// are cut before the members go.
CHistoryDlg::~CHistoryDlg() {
    m_view.Bind(nullptr);
    m_loop.KillTimer(this, kShowTimer);
    m_loop.KillTimer(this, kMenuTimer);
}

void CHistoryDlg::OnInitDialog() {
    LoadRecords();
    m_loop.SetTimer(this, kShowTimer, kShowTimerMs, [this] { OnTimer(kShowTimer); });
    m_loop.SetTimer(this, kMenuTimer, kMenuTimerMs, [this] { OnTimer(kMenuTimer); });
}

void CHistoryDlg::Refresh() {
    LoadRecords();
    m_view.ClearDisplay();
    m_loop.SetTimer(this, kShowTimer, kShowTimerMs, [this] { OnTimer(kShowTimer); });
}

// The page goes first because its views borrow from m_file, which is about to be refilled. Filling
// m_shown with 0, 1, 2 and so on drops any earlier search result.
void CHistoryDlg::LoadRecords() {
    m_page.clear();
    CHistoryFile::LoadFile(m_historyPath(), m_file);
    m_shown.resize(m_file.size());
    for (size_t i = 0; i < m_shown.size(); ++i) m_shown[i] = uint32_t(i);
}

void CHistoryDlg::OnTimer(int id) {
    if (id == kShowTimer) {
        // Killed before drawing, which makes this a one-shot timer; the menu timer stays set and
        // polls for a right click at each tick.
        m_loop.KillTimer(this, kShowTimer);
        ShowLastPage();
    } else if (id == kMenuTimer) {
        if (!m_view.TakeRightClick()) return;
        if (m_view.PopupMenu({{kCopyCommand, MessagingTexts::Copy(), true}}) == kCopyCommand) m_view.CopySelection();
    }
}

void CHistoryDlg::OnCommand(int id) {
    switch (id) {
        case kSave: OnSave(); break;
        case kPrevious: OnPreviousPage(); break;
        case kNext: OnNextPage(); break;
        case kSearch: OnSearch(); break;
        default: break;
    }
}

// m_last is set to the count, one past the final record, and ShowPage clamps it. With 50 records
// this gives 30 and 50, and records 30 to 49 are drawn.
void CHistoryDlg::ShowLastPage() {
    const int32_t n = int32_t(m_shown.size());
    m_last = n;
    m_first = n >= kPageSize ? n - kPageSize : 0;
    ShowPage();
}

// Going back from 30 and 50, the first step gives 10 to 29. The next would start below 0, so it
// gives 0 to 9, and a further call returns before the display is cleared.
void CHistoryDlg::OnPreviousPage() {
    if (m_last < kPageSize) return;
    m_view.ClearDisplay();
    if (m_first - kPageSize >= 0) {
        m_last = m_first - 1;
        m_first -= kPageSize;
    } else {
        m_first = 0;
        m_last -= kPageSize;
    }
    ShowPage();
}

// From 0 to 9 of 50 records this moves to 10 to 29, then 30 to 49. On the final page neither
// branch applies, and ShowPage redraws the same range because the display has just been cleared.
void CHistoryDlg::OnNextPage() {
    const int32_t n = int32_t(m_shown.size());
    m_view.ClearDisplay();
    if (m_last + kPageSize < n) {
        m_first = m_last + 1;
        m_last += kPageSize;
    } else if (m_last + 1 < n) {
        m_first = m_last + 1;
        m_last = n;
    }
    ShowPage();
}

void CHistoryDlg::ShowPage() {
    m_page.clear();
    ChatTextStyle style;
    // Both bounds are inclusive. With no records the end is -1, so the loop draws nothing.
    style.m_face = MessagingTexts::FontFace();
    // Only the page's records are touched; the view converts their texts for display.
    const int32_t end = std::min(m_last, int32_t(m_shown.size()) - 1);
    for (int32_t i = std::max(m_first, 0); i <= end; ++i) {
        const ChatRecodeView record = Record(size_t(i));
        m_page.push_back(record);
        m_view.AppendMessage(ChatHeader(std::string(record.m_senderName), record.m_time), std::string(record.m_text),
                             style);
    }
}

namespace {

void LowerGbkInPlace(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes 0x81 0x41 form one character, so the 0x41 is skipped and not turned into 'a'. A
        // lead byte that ends the text has no trail byte to skip and stays unchanged.
        if (c >= 0x81 && i + 1 < text.size()) {
            ++i;  // a lead byte: its trail byte may look like a letter and stays
        } else if (c >= 'A' && c <= 'Z') {
            text[i] = char(c - 'A' + 'a');
        }
    }
}

}  // namespace

std::string CHistoryDlg::LowerGbk(std::string_view gbk) {
    std::string lower(gbk);
    LowerGbkInPlace(lower);
    return lower;
}

void CHistoryDlg::OnSearch() {
    m_view.ClearDisplay();
    // Reloading makes each search run over the whole file, not over the previous result. An empty
    // search text is found in every record and so brings the full list back.
    LoadRecords();
    const std::string wanted = LowerGbk(m_view.SearchText());
    std::vector<uint32_t> kept;
    std::string lowered;  // one buffer for every record's text
    for (const uint32_t i : m_shown) {
        lowered.assign(m_file[i].m_text);
        LowerGbkInPlace(lowered);
        // Keeps the position and not the record, so m_shown stays in file order and Record still
        // reads from m_file.
        if (lowered.find(wanted) != std::string::npos) kept.push_back(i);
    }
    m_shown = std::move(kept);
    m_loop.SetTimer(this, kShowTimer, kShowTimerMs, [this] { OnTimer(kShowTimer); });
}

void CHistoryDlg::OnSave() {
    const std::optional<std::string> path = m_view.AskSaveFileName(MessagingTexts::SaveFilter(), "txt");
    if (path) SaveAsText(*path);
}

// Goes through RecordCount and Record, so after a search only the matching records are written,
// across all pages. Each record is a line with time and sender, then its text, then two blank
// lines.
bool CHistoryDlg::SaveAsText(const std::string& path) const {
    std::string text;
    for (size_t i = 0; i < RecordCount(); ++i) {
        const ChatRecodeView record = Record(i);
        text += LocalTimeText(record.m_time);
        text += ' ';
        text.append(record.m_senderName).append("\r\n").append(record.m_text).append("\r\n\r\n\r\n");
    }
    return WriteFileAtomically(path, text);
}

void CHistoryDlg::PlaceUnder(const SkinRect& chatWindow) {
    m_view.SetWindowRect({chatWindow.left, chatWindow.bottom, chatWindow.right, chatWindow.bottom + kHeight});
}

}  // namespace zq

namespace zq {

// For w = 500 the right edges of next, previous and search fall at 500, 440 and 350, and the
// search field becomes 220 wide from its unchanged left edge. The old rectangles must be in the
// map, since a missing id would be added as a new entry with no size to keep.
void CHistoryDlg::LayoutControls(int w, int h, std::map<int, SkinRect>& rects) {
    // Buttons keep their size and y; their right edges hang off the panel's right border.
    auto rightAt = [&rects](int id, int right) {
        SkinRect& r = rects[id];
        r = {right - r.Width(), r.top, right, r.bottom};
    };
    rightAt(kNext, w);
    rightAt(kPrevious, w - 60);
    rightAt(kSearch, w - 150);
    SkinRect& edit = rects[kSearchEdit];
    edit.right = edit.left + w - 280;
    rects[kDisplay] = {4, 28, 4 + w - 30, 28 + h - 43};
}

void CHistoryDlg::DrawBackground(ISkinCanvas& dc, int w, int h) {
    // The fill covers the whole panel, so it has to come before the frame and the white area,
    // which starts one pixel inside the frame's corner.
    dc.FillRect({0, 0, w, h}, kBackground);
    CProfileCard::DrawPanelFrame(dc, 3, 27, w - 5, h - 10);
    dc.FillRect({4, 28, w - 6, h - 11}, kSkinWhite);
}

}  // namespace zq
