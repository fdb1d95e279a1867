#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/own_profile.h"
#include "core/package.h"
#include "platform/gbk_text.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

class CAddFriendDlg;

class IAddFriendView : public virtual ISkinDialogView {
public:
    // The view routes its window's events (initialisation, painting, commands, close) to the dialog.
    virtual void Bind(CAddFriendDlg& dlg) = 0;
    // Makes the window from the template, modeless and hidden; the view then calls OnInitDialog.
    virtual void Create() = 0;
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    virtual void SetControlText(int id, const std::string& gbk) = 0;
    virtual std::string ControlText(int id) const = 0;  // GBK
    // The text as typed (UTF-8), before it becomes GBK for the wire.
    virtual std::string ControlUtf8(int id) const = 0;
    // Marks the characters of the control's text that cannot be sent (byte ranges of ControlUtf8).
    virtual void MarkUnsendable(int id, const std::vector<TextRange>& ranges) = 0;
    virtual void FocusControl(int id) = 0;
    virtual void CenterOnDesktop() = 0;
    virtual void ShowAndActivate() = 0;  // shown and brought to the foreground
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Invalidate() = 0;
};

// "蓝鸽添加好友" (template 130): the user sends a friend request with a short text to one target. One per
// target, hidden when done and reused.
class CAddFriendDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kMessageEditId = 1024;

    using Sender = std::function<void(CPackage& frame)>;
    // A yes-or-no question (GBK) to the user: true for yes.
    using Asker = std::function<bool(const std::string& gbkQuestion)>;

    // `own` is the signed-in user, read at each send; `sendToServer` takes the FriendRequest; `ask` is
    // asked before a request text with characters GBK lacks goes out.
    CAddFriendDlg(IAddFriendView& view, const OwnProfile& own, Sender sendToServer, Asker ask);

    void SetTarget(int32_t targetId, const std::string& gbkName);
    int32_t TargetId() const { return m_targetId; }
    const std::string& TargetName() const { return m_targetName; }
    const std::string& Message() const { return m_message; }
    IAddFriendView& DlgView() const { return m_view; }

    // The first time the window is created, later times only shown (and brought forward).
    void Open();
    bool Created() const { return m_created; }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnCommand(int id);
    void OnOK();
    void OnCancel() { m_view.Hide(); }
    // The caption's close button (the window's close event).
    void OnClose();

    // "你将添加 %s 为好友" with the target name (GBK).
    std::string StripText() const;

private:
    void ClearMessage();

    IAddFriendView& m_view;
    const OwnProfile& m_own;
    Sender m_send;
    Asker m_ask;
    std::string m_targetName;  // GBK
    int32_t m_targetId = 0;
    CSkinTextButton m_cancelButton;
    CSkinTextButton m_okButton;
    std::string m_message;  // GBK, exchanged with edit 1024
    bool m_created = false;
};

}  // namespace zq
