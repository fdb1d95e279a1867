#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "ui/messaging/chat_view.h"
#include "ui/messaging/chat_view_factory.h"
#include "ui/messaging/history_view.h"
#include "ui/shell/friend_tree.h"

namespace zq {

// The trace lines of the tree and the chat windows (see qt_trace.h), as wrappers around the real views: the
// core talks to the wrapper, the wrapper to the view, and the state changes are written on the way.

// "tree friend <id> online|offline", "tree enemy <id>", "tree gone <id>" at each refresh that changed them.
class CTraceTreeView : public IFriendTreeView {
public:
    explicit CTraceTreeView(IFriendTreeView& inner) : m_inner(inner) {}
    void SetTree(const CFriendTree* tree) { m_tree = tree; }
    void Refresh() override;

private:
    IFriendTreeView& m_inner;
    const CFriendTree* m_tree = nullptr;
    std::map<int32_t, int> m_rows;  // id → 1 online friend, 0 offline friend, -1 blacklist entry
};

// A chat window's view with "chat window <id> shown|hidden" and "chat line <id> <body>".
class CTraceChatView : public IChatView {
public:
    CTraceChatView(int32_t friendId, IChatView& inner) : m_id(friendId), m_inner(inner) {}

    void Bind(CChatDlg* dlg) override { m_inner.Bind(dlg); }
    void SetTitle(const std::string& gbk) override { m_inner.SetTitle(gbk); }
    void SetSendToolTip(const std::string& gbk) override { m_inner.SetSendToolTip(gbk); }
    SkinRect WindowRect() const override { return m_inner.WindowRect(); }
    void SetWindowRect(const SkinRect& rect) override { m_inner.SetWindowRect(rect); }
    SkinRect ControlRect(int id) const override { return m_inner.ControlRect(id); }
    void MoveControl(int id, const SkinRect& rect) override { m_inner.MoveControl(id, rect); }
    void ShowDisplay(bool shown) override { m_inner.ShowDisplay(shown); }
    void Invalidate() override { m_inner.Invalidate(); }
    void Show() override;
    void Hide() override;
    bool IsVisible() const override { return m_inner.IsVisible(); }
    void BringToFront() override { m_inner.BringToFront(); }
    bool IsForeground() const override { return m_inner.IsForeground(); }
    void Flash() override { m_inner.Flash(); }
    void AppendMessage(const std::string& header, const std::string& body, const ChatTextStyle& style) override;
    void ClearDisplay() override { m_inner.ClearDisplay(); }
    std::string InputText() const override { return m_inner.InputText(); }
    void SetInputText(const std::string& gbk) override { m_inner.SetInputText(gbk); }
    int InputSelectionStart() const override { return m_inner.InputSelectionStart(); }
    void SetInputCaret(int position) override { m_inner.SetInputCaret(position); }
    void ScrollInputCaret() override { m_inner.ScrollInputCaret(); }
    bool InputHasFocus() const override { return m_inner.InputHasFocus(); }
    void FocusInput() override { m_inner.FocusInput(); }
    std::string InputUtf8() const override { return m_inner.InputUtf8(); }
    void MarkUnsendable(const std::vector<TextRange>& ranges) override { m_inner.MarkUnsendable(ranges); }
    bool TakeRightClick(int controlId) override { return m_inner.TakeRightClick(controlId); }
    bool HasSelection(int controlId) const override { return m_inner.HasSelection(controlId); }
    bool ClipboardHasText() const override { return m_inner.ClipboardHasText(); }
    int PopupMenu(const std::vector<ChatMenuItem>& items) override { return m_inner.PopupMenu(items); }
    void EditCommand(int controlId, int command) override { m_inner.EditCommand(controlId, command); }

private:
    int32_t m_id;
    IChatView& m_inner;
};

class CTraceChatViews : public IChatViewFactory {
public:
    explicit CTraceChatViews(IChatViewFactory& inner) : m_inner(inner) {}
    IChatView& MakeChatView(int32_t friendId) override;
    IHistoryView& MakeHistoryView(int32_t friendId) override { return m_inner.MakeHistoryView(friendId); }

private:
    IChatViewFactory& m_inner;
    std::map<int32_t, std::unique_ptr<CTraceChatView>> m_views;
};

}  // namespace zq
