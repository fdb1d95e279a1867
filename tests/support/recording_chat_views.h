/*
 * Stands in for the chat and history windows with plain public fields: calls from the core write
 * them or bump counters, and queries read them back, so a test both scripts and inspects a view
 * through the same object. Nothing is drawn and no call waits for a user. The factory at the end
 * owns the views, one of each kind per friend id, and hands out references that stay valid while
 * it keeps them.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/messaging/chat_view.h"
#include "ui/messaging/chat_view_factory.h"
#include "ui/messaging/history_view.h"

namespace zq::test {

// One appended text of a display.
struct RecordedLine {
    std::string header;
    std::string body;
    ChatTextStyle style;
};

// A chat window that keeps what it was told; the input, focus, foreground and clicks are the test's to set.
class CRecordingChatView : public IChatView {
public:
    void SetTitle(const std::string& gbk) override { title = gbk; }
    void SetSendToolTip(const std::string& gbk) override { toolTip = gbk; }
    SkinRect WindowRect() const override { return window; }
    void SetWindowRect(const SkinRect& rect) override { window = rect; }
    // A control that was never moved reports a fixed default rectangle, and asking does not add it
    // to `controls`.
    SkinRect ControlRect(int id) const override {
        const auto it = controls.find(id);
        return it == controls.end() ? SkinRect{0, 0, 60, 22} : it->second;
    }
    void MoveControl(int id, const SkinRect& rect) override { controls[id] = rect; }
    void ShowDisplay(bool shown) override { displayShown = shown; }
    void Invalidate() override { ++invalidations; }
    void Show() override { visible = true, ++shows; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    // Only counted: `foreground` stays as the test set it, just as FocusInput leaves
    // `inputFocused` alone.
    void BringToFront() override { ++fronts; }
    bool IsForeground() const override { return foreground; }
    void Flash() override { ++flashes; }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override {
        lines.push_back({header, body, style});
    }
    // Drops the lines, so `lines` holds what was appended since the last clear; `clears` tells an
    // emptied display from one never filled.
    void ClearDisplay() override { lines.clear(), ++clears; }
    // The input as GBK; a test types UTF-8 into inputUtf8 to get past the conversion.
    std::string InputText() const override { return inputUtf8 ? Utf8ToGbk(*inputUtf8) : input; }
    // Resetting `inputUtf8` is what makes the new text visible, since both getters prefer it. The
    // marks go too, as their ranges belong to the replaced text.
    void SetInputText(const std::string& gbk) override { input = gbk, inputUtf8.reset(), marks.clear(); }
    std::string InputUtf8() const override { return inputUtf8 ? *inputUtf8 : GbkToUtf8(input); }
    void MarkUnsendable(const std::vector<TextRange>& ranges) override { marks = ranges; }
    int InputSelectionStart() const override { return caret; }
    void SetInputCaret(int position) override { caret = position; }
    void ScrollInputCaret() override {}
    bool InputHasFocus() const override { return inputFocused; }
    void FocusInput() override { ++focusCount; }
    // The key's presence is the click, whatever bool it maps to. Erasing it means one click is
    // reported once: with rightClicks[5] set, the first call for 5 returns true and the second
    // false.
    bool TakeRightClick(int controlId) override { return rightClicks.erase(controlId) != 0; }
    // Here too the key alone counts, but it stays until the test erases it.
    bool HasSelection(int controlId) const override { return selections.count(controlId) != 0; }
    bool ClipboardHasText() const override { return clipboardText; }
    // Returns at once with the preset choice, which serves every later menu as well until the test
    // changes it.
    int PopupMenu(const std::vector<ChatMenuItem>& items) override {
        menus.push_back(items);
        return menuChoice;
    }
    // Recorded as a pair of control and command; the input text and the selections do not change.
    void EditCommand(int controlId, int command) override { edits.push_back({controlId, command}); }

    std::string title, toolTip, input;
    std::optional<std::string> inputUtf8;
    std::vector<TextRange> marks;
    SkinRect window{100, 100, 100, 100};
    std::map<int, SkinRect> controls;
    // A new view is hidden and in the background, yet its input already reports the focus.
    bool displayShown = false, visible = false, foreground = false, inputFocused = true, clipboardText = false;
    int invalidations = 0, shows = 0, fronts = 0, flashes = 0, clears = 0, focusCount = 0, caret = 0, menuChoice = 0;
    std::vector<RecordedLine> lines;
    std::map<int, bool> rightClicks;
    std::map<int, bool> selections;
    std::vector<std::vector<ChatMenuItem>> menus;
    std::vector<std::pair<int, int>> edits;
};

// The history window's counterpart to the chat view, with the search text, the save path and the
// menu choice set beforehand by the test.
class CRecordingHistoryView : public IHistoryView {
public:
    void SetWindowRect(const SkinRect& rect) override { window = rect; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override {
        lines.push_back({header, body, style});
    }
    void ClearDisplay() override { lines.clear(); }
    std::string SearchText() const override { return search; }
    // Keeps the filter and extension of the last request only, and returns nullopt unless the test
    // has set `savePath`.
    std::optional<std::string> AskSaveFileName(const std::string& filter, const std::string& extension) override {
        askedFilter = filter, askedExtension = extension;
        return savePath;
    }
    // The exchange clears the flag while reading it, so one click is taken once.
    bool TakeRightClick() override { return std::exchange(rightClick, false); }
    int PopupMenu(const std::vector<ChatMenuItem>& items) override {
        menus.push_back(items);
        return menuChoice;
    }
    void CopySelection() override { ++copies; }

    SkinRect window;
    bool visible = false, rightClick = false;
    std::string search, askedFilter, askedExtension;
    std::optional<std::string> savePath;
    std::vector<RecordedLine> lines;
    std::vector<std::vector<ChatMenuItem>> menus;
    int menuChoice = 0, copies = 0;
};

// Makes recording views for the windows of this area and keeps them for the test to inspect.
class CRecordingChatViews : public IChatViewFactory {
public:
    // Asking again for the same friend returns the same view, with its earlier lines and counters
    // still in it.
    IChatView& MakeChatView(int32_t friendId) override { return Slot(chats, friendId); }
    IHistoryView& MakeHistoryView(int32_t friendId) override { return Slot(histories, friendId); }

    // The view made for the friend; none yet: nullptr.
    CRecordingChatView* Chat(int32_t friendId) { return Get(chats, friendId); }
    CRecordingHistoryView* History(int32_t friendId) { return Get(histories, friendId); }

    std::map<int32_t, std::unique_ptr<CRecordingChatView>> chats;
    std::map<int32_t, std::unique_ptr<CRecordingHistoryView>> histories;

private:
    template <class T>
    static T& Slot(std::map<int32_t, std::unique_ptr<T>>& map, int32_t id) {
        auto& slot = map[id];
        if (!slot) slot = std::make_unique<T>();  // a window is made once per friend
        return *slot;
    }
    template <class T>
    static T* Get(std::map<int32_t, std::unique_ptr<T>>& map, int32_t id) {
        // Uses find instead of [] so that looking for a window that was never made does not leave
        // a null entry in the map.
        const auto it = map.find(id);
        return it == map.end() ? nullptr : it->second.get();
    }
};

}  // namespace zq::test
