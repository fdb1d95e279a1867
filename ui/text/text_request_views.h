#pragma once
#include <map>
#include <memory>

#include "ui/messaging/request_view_factory.h"
#include "ui/text/console_printer.h"
#include "ui/text/text_skin_window.h"

namespace zq::text {

// "add-friend: open ID NAME" when the confirmation is shown; the text is what `add-friend-send` typed.
class CTextAddFriendView : public CTextSkinWindow<IAddFriendView, CAddFriendDlg> {
public:
    using CTextSkinWindow::CTextSkinWindow;
    void AttachTextButton(int, CSkinTextButton&) override {}
    void SetControlText(int id, const std::string& gbk) override;
    std::string ControlText(int id) const override;
    std::string ControlUtf8(int id) const override { return id == CAddFriendDlg::kMessageEditId ? m_message : Text(id); }
    // "add-friend: unsendable TEXT" with each marked character in brackets.
    void MarkUnsendable(int id, const std::vector<TextRange>& ranges) override;
    // What `add-friend-send` typed, before it becomes GBK.
    void SetMessageUtf8(const std::string& utf8) { m_message = utf8; }
    void FocusControl(int) override {}
    void ShowAndActivate() override;
    void Invalidate() override {}

private:
    std::string m_message;  // UTF-8
};

// "invite: open ID NICK (ACCOUNT): TEXT" when an invitation is shown.
class CTextInviteView : public CTextSkinWindow<IInviteView, CInviteDlg> {
public:
    using CTextSkinWindow::CTextSkinWindow;
    void AttachTextButton(int, CSkinTextButton&) override {}
    void SetControlText(int id, const std::string& gbk) override { CTextSkinWindow::SetControlText(id, gbk); }
    void ShowAndActivate() override;
    bool IsForeground() const override { return m_visible; }
    void CursorPos(int& x, int& y) const override { x = -1, y = -1; }
    void DrawNow(const std::function<void(ISkinCanvas&)>&) override {}
};

// "request-result: NICK accepted|refused".
class CTextRequestResultView : public CTextSkinWindow<IRequestResultView, CRequestResultDlg> {
public:
    using CTextSkinWindow::CTextSkinWindow;
    void ShowAndActivate() override;
};

// The views of the add-friend confirmation, the invitation and the request-result windows as printed lines.
class CTextRequestViews : public IRequestViewFactory {
public:
    explicit CTextRequestViews(CConsolePrinter& printer) : m_printer(printer) {}

    std::unique_ptr<IAddFriendView> MakeAddFriendView() override {
        return std::make_unique<CTextAddFriendView>(m_printer);
    }
    std::unique_ptr<IInviteView> MakeInviteView() override { return std::make_unique<CTextInviteView>(m_printer); }
    std::unique_ptr<IRequestResultView> MakeRequestResultView() override {
        return std::make_unique<CTextRequestResultView>(m_printer);
    }

private:
    CConsolePrinter& m_printer;
};

}  // namespace zq::text
