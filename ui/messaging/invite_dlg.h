#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/own_profile.h"
#include "core/package.h"
#include "protocol/messages.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/skin_text_button.h"

namespace zq {

class CInviteDlg;

class IInviteView : public virtual ISkinDialogView {
public:
    // The view routes its window's events (initialisation, painting, mouse, commands, close) to the dialog.
    virtual void Bind(CInviteDlg& dlg) = 0;
    // Makes the window from the template, modeless and hidden; the view then calls OnInitDialog.
    virtual void Create() = 0;
    virtual void AttachTextButton(int id, CSkinTextButton& button) = 0;
    virtual void SetControlText(int id, const std::string& gbk) = 0;
    virtual void CenterOnDesktop() = 0;
    virtual void ShowAndActivate() = 0;  // shown and brought to the foreground
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsForeground() const = 0;
    // The cursor in client coordinates.
    virtual void CursorPos(int& x, int& y) const = 0;
    // Draws at once on the window (a client canvas), outside of painting.
    virtual void DrawNow(const std::function<void(ISkinCanvas&)>& draw) = 0;
};

// "蓝鸽添加好友" (template 131): another user's friend request, answered by "同意" (1) or "拒绝" (2).
// One per inviter, hidden when done and reused. A click on the inviter's line asks for his profile.
class CInviteDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kAcceptId = 1;
    static constexpr int kRefuseId = 2;
    static constexpr int kShownTextEditId = 1024;
    static constexpr SkinRgb kHoverBlue{0, 0, 255};

    using Sender = std::function<void(CPackage& frame)>;

    CInviteDlg(IInviteView& view, const OwnProfile& own, Sender sendToServer);

    // The fields of the received invitation, in its order.
    void SetInvitation(const FriendInvitation& invitation) { m_invitation = invitation; }
    const FriendInvitation& Invitation() const { return m_invitation; }
    // "  用户名：%s \r\n\r\n    %s" with the inviter's account and the request text, into edit 1024.
    void SetShownText();
    const std::string& ShownText() const { return m_shownText; }
    IInviteView& DlgView() const { return m_view; }

    // The first time the window is created, later times only shown (and brought forward).
    void Open();
    bool Created() const { return m_created; }

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    bool OnEraseBkgnd(ISkinCanvas& dc) override;
    void OnMouseMove(int clientX, int clientY, int screenX, int screenY, bool leftDown);
    void OnLButtonDown(int clientX, int clientY, int screenX, int screenY);
    // The two halves of the handlers above that are this dialog's own, for views whose base class
    // already passes the events on to the skinned dialog: the line's colour, the profile request.
    void OnInviterLineHover(int clientX, int clientY);
    void OnInviterLinePress(int clientX, int clientY);
    void OnCommand(int id);
    void OnAccept();
    void OnRefuse();
    // The caption's close button (the window's close event): a refusal.
    void OnClose();

    // "%s 邀请您成为他的好友" with the inviter's nickname (GBK).
    std::string InviterLine() const;
    // Where the line turns blue, and where a press asks for the profile (client coordinates).
    SkinRect HoverRect() const;
    SkinRect ClickRect() const;

private:
    void SendAnswer(uint8_t answer);
    void DrawInviterLine(ISkinCanvas& dc, SkinRgb colour) const;
    void ClearShownText();

    IInviteView& m_view;
    const OwnProfile& m_own;
    Sender m_send;
    FriendInvitation m_invitation;
    CSkinTextButton m_refuseButton;
    CSkinTextButton m_acceptButton;
    std::string m_shownText;  // GBK, exchanged with edit 1024
    bool m_created = false;
};

}  // namespace zq
