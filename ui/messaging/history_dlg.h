#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/event_loop.h"
#include "ui/messaging/history_file.h"
#include "ui/messaging/history_view.h"

namespace zq {

// The history viewer under a chat window: the friend's history file twenty records a page, a search
// that narrows the records, and saving them as plain text. It reads the file and never writes it back.
// Timers (this object as owner) come from the event loop.
class CHistoryDlg {
public:
    static constexpr int kTemplateId = 138;
    static constexpr int kPageSize = 20;
    static constexpr int kHeight = 200;
    static constexpr int kShowTimer = 9;
    static constexpr uint32_t kShowTimerMs = 1;
    static constexpr int kMenuTimer = 6;
    static constexpr uint32_t kMenuTimerMs = 100;
    static constexpr int kCopyCommand = 32784;
    enum ButtonId { kSave = 1007, kPrevious = 1008, kNext = 1009, kSearch = 1010, kSearchEdit = 1011, kDisplay = 10007 };

    using PathFn = std::function<std::string()>;

    CHistoryDlg(IEventLoop& loop, IHistoryView& view, int32_t friendId, PathFn historyPath);
    ~CHistoryDlg();
    CHistoryDlg(const CHistoryDlg&) = delete;
    CHistoryDlg& operator=(const CHistoryDlg&) = delete;

    void OnInitDialog();
    // Reloads from the file, empties the display and shows the last page one tick later.
    void Refresh();
    void OnTimer(int id);
    void OnCommand(int id);

    void ShowLastPage();
    void OnPreviousPage();
    void OnNextPage();
    void OnSearch();
    // Asks for a file name, then SaveAsText.
    void OnSave();
    // Writes the records as text; false when the file cannot be written (nothing is shown).
    bool SaveAsText(const std::string& path) const;

    // Directly under the chat window: same x and width, 200 pixels high.
    void PlaceUnder(const SkinRect& chatWindow);

    static constexpr SkinRgb kBackground{254, 159, 43};
    // The controls' rectangles (panel coordinates) for a w x h panel: `rects` holds their current ones
    // (buttons keep their size and y) and gets the new ones.
    static void LayoutControls(int w, int h, std::map<int, SkinRect>& rects);
    // Orange fill and the white display panel.
    static void DrawBackground(ISkinCanvas& dc, int w, int h);

    // Lower-cases ASCII letters and leaves every double-byte GBK character as it is.
    static std::string LowerGbk(std::string_view gbk);

    int32_t FriendId() const { return m_friendId; }
    // The records: the whole file, or the search result.
    size_t RecordCount() const { return m_shown.size(); }
    ChatRecodeView Record(size_t i) const { return m_file[m_shown[i]]; }
    const std::vector<ChatRecodeView>& Page() const { return m_page; }
    int32_t FirstIndex() const { return m_first; }
    int32_t LastIndex() const { return m_last; }
    IHistoryView& View() const { return m_view; }

private:
    void LoadRecords();
    void ShowPage();

    IEventLoop& m_loop;
    IHistoryView& m_view;
    int32_t m_friendId;
    PathFn m_historyPath;
    CChatHistory m_file;
    std::vector<uint32_t> m_shown;        // positions in m_file: every record, or the search result
    std::vector<ChatRecodeView> m_page;   // borrowed from m_file
    int32_t m_first = 0;
    int32_t m_last = 0;
};

}  // namespace zq
