/*
 * Presents a friend invitation and sends the user's answer. The caller stores the invitation,
 * fills in the text and calls Open, which creates the window once and afterwards only shows it
 * again. Accepting, refusing or closing sends a reply built from the invitation and the user's own
 * profile, then hides the window. Painting and mouse moves both draw the inviter's line, whose
 * colour follows the cursor, and a press on it requests the inviter's profile.
 */
#include "ui/messaging/invite_dlg.h"

#include "platform/gbk_text.h"
#include "ui/shell/profile_card.h"
#include "ui/shell/skin_painter.h"

namespace zq {

namespace {

const std::string& Title() {
    static const std::string gbk = Utf8ToGbk("蓝鸽添加好友");
    return gbk;
}

const std::string& LineFormat() {
    static const std::string gbk = Utf8ToGbk("%s 邀请您成为他的好友");
    return gbk;
}

const std::string& ShownFormat() {
    static const std::string gbk = Utf8ToGbk("  用户名：%s \r\n\r\n    %s");
    return gbk;
}

}  // namespace

// The view and the profile are kept by reference and must outlive the dialog; replies therefore
// carry the profile's values at the time of sending.
CInviteDlg::CInviteDlg(IInviteView& view, const OwnProfile& own, Sender sendToServer)
    : CSkinDialog(kTemplateId, view), m_view(view), m_own(own), m_send(std::move(sendToServer)) {
    m_view.Bind(*this);
}

void CInviteDlg::SetShownText() {
    // Both pieces go in one pass, so a "%s" inside the account stays text.
    const std::string& format = ShownFormat();
    const size_t first = format.find("%s");
    // The search resumes behind the first placeholder. With account "abc" and request "hi" the
    // result is "  用户名：abc \r\n\r\n    hi".
    const size_t second = format.find("%s", first + 2);
    m_shownText = format.substr(0, first) + m_invitation.m_inviterAccount + format.substr(first + 2, second - first - 2) +
                  m_invitation.m_requestText + format.substr(second + 2);
    m_view.SetControlText(kShownTextEditId, m_shownText);
}

void CInviteDlg::Open() {
    if (!m_created) {
        m_created = true;
        m_view.Create();
        // The text may have been set before the window existed, so it is written again once the
        // edit control has been created.
        m_view.SetControlText(kShownTextEditId, m_shownText);
    }
    m_view.ShowAndActivate();
}

std::string CInviteDlg::InviterLine() const {
    std::string text = LineFormat();
    // Only the format's own placeholder is replaced; a "%s" in the nickname is not expanded.
    text.replace(text.find("%s"), 2, m_invitation.m_inviterNickname);
    return text;
}

SkinRect CInviteDlg::HoverRect() const { return {4, 32, m_view.ClientRect().Width() - 8, 47}; }
// Taller than the hover area: at y = 30 a press already counts although the line is not
// highlighted.
SkinRect CInviteDlg::ClickRect() const { return {4, 28, m_view.ClientRect().Width() - 8, 58}; }

bool CInviteDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(Title());
    CSkinDialog::OnInitDialog(bitmaps);
    // The buttons are tied to their controls before OnAttached hands them the bitmaps.
    m_view.AttachTextButton(kRefuseId, m_refuseButton);
    m_view.AttachTextButton(kAcceptId, m_acceptButton);
    m_refuseButton.OnAttached(bitmaps);
    m_acceptButton.OnAttached(bitmaps);
    m_view.CenterOnDesktop();
    return true;
}

void CInviteDlg::DrawInviterLine(ISkinCanvas& dc, SkinRgb colour) const {
    CSkinPainter::DrawTextAt(dc, 10, 35, 13, colour, InviterLine(), true);
}

bool CInviteDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    const int w = m_view.ClientRect().Width();
    CProfileCard::DrawTitleStrip(dc, 4, 28, w - 8);
    int x = 0, y = 0;
    m_view.CursorPos(x, y);
    // The cursor is checked during painting too, so a repaint under a resting mouse keeps the
    // highlight.
    DrawInviterLine(dc, HoverRect().Contains(x, y) ? kHoverBlue : kSkinWhite);
    CProfileCard::DrawPanelFrame(dc, 4, 56, w - 5, 170);
    dc.FillRect({5, 57, w - 6, 169}, kSkinWhite);
    return true;
}

void CInviteDlg::OnMouseMove(int clientX, int clientY, int screenX, int screenY, bool leftDown) {
    OnInviterLineHover(clientX, clientY);
    CSkinDialog::OnMouseMove(screenX, screenY, leftDown);
}

// Draws the line directly on each move, without waiting for a repaint. The highlight also needs
// the window to be in the foreground, so moving over an inactive window draws the line white.
void CInviteDlg::OnInviterLineHover(int clientX, int clientY) {
    const bool over = HoverRect().Contains(clientX, clientY) && m_view.IsForeground();
    m_view.DrawNow([&](ISkinCanvas& dc) { DrawInviterLine(dc, over ? kHoverBlue : kSkinWhite); });
}

void CInviteDlg::OnLButtonDown(int clientX, int clientY, int screenX, int screenY) {
    OnInviterLinePress(clientX, clientY);
    CSkinDialog::OnLButtonDown(clientY, screenX, screenY);
}

void CInviteDlg::OnInviterLinePress(int clientX, int clientY) {
    if (!ClickRect().Contains(clientX, clientY)) return;
    // The request names the user first and the inviter second.
    ProfileRequest request{m_own.m_userId, m_invitation.m_inviterId};
    if (m_send) m_send(*request.Encode());
}

// Both answer ids are handled here and return without reaching the base class; other ids are
// passed on to it.
void CInviteDlg::OnCommand(int id) {
    switch (id) {
        case kAcceptId:
            OnAccept();
            return;
        case kRefuseId:
            OnRefuse();
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

// The ids and the inviter's nickname come from the invitation, while the nickname, account,
// membership, face and online state are the user's own.
void CInviteDlg::SendAnswer(uint8_t answer) {
    InvitationReply reply;
    reply.m_inviterId = m_invitation.m_inviterId;
    reply.m_invitedId = m_invitation.m_invitedId;
    reply.m_inviterNickname = m_invitation.m_inviterNickname;
    reply.m_nickname = m_own.m_nickname;
    reply.m_account = m_own.m_account;
    reply.m_membership = m_own.m_member;
    reply.m_faceIndex = m_own.m_face;
    reply.m_online = m_own.m_online;
    reply.m_answer = answer;
    if (m_send) m_send(*reply.Encode());
}

// Two messages go out, in this order: the answer 1, then an AddBack with the inviter's details.
void CInviteDlg::OnAccept() {
    SendAnswer(1);
    AddBack addBack{m_own.m_userId, m_invitation.m_inviterId, m_invitation.m_inviterNickname,
                    m_invitation.m_inviterFaceIndex, m_invitation.m_inviterMembership};
    if (m_send) m_send(*addBack.Encode());
    ClearShownText();
    m_view.Hide();
}

void CInviteDlg::OnRefuse() {
    SendAnswer(0);
    m_view.Hide();
}

// Closing sends the same 0 as a refusal, so the inviter gets an answer this way too.
void CInviteDlg::OnClose() {
    SendAnswer(0);
    ClearShownText();
    m_view.Hide();
}

// Empties the stored text and the edit control together. Since Open fills the edit only on
// creation, SetShownText has to run before a reused window is shown with a new invitation.
void CInviteDlg::ClearShownText() {
    m_shownText.clear();
    m_view.SetControlText(kShownTextEditId, m_shownText);
}

}  // namespace zq
