#include "ui/messaging/add_friend_dlg.h"

#include "platform/gbk_text.h"
#include "protocol/messages.h"
#include "ui/messaging/messaging_texts.h"
#include "ui/shell/profile_card.h"
#include "ui/shell/skin_painter.h"

namespace zq {

namespace {

const std::string& Title() {
    static const std::string gbk = Utf8ToGbk("蓝鸽添加好友");
    return gbk;
}

const std::string& StripFormat() {
    static const std::string gbk = Utf8ToGbk("你将添加 %s 为好友");
    return gbk;
}

}  // namespace

CAddFriendDlg::CAddFriendDlg(IAddFriendView& view, const OwnProfile& own, Sender sendToServer, Asker ask)
    : CSkinDialog(kTemplateId, view), m_view(view), m_own(own), m_send(std::move(sendToServer)), m_ask(std::move(ask)) {
    m_view.Bind(*this);
}

void CAddFriendDlg::SetTarget(int32_t targetId, const std::string& gbkName) {
    m_targetId = targetId;
    m_targetName = gbkName;
    if (m_created) m_view.Invalidate();  // the strip names the target
}

void CAddFriendDlg::Open() {
    if (!m_created) {
        // Set before Create, so a nested Open during initialisation does not create a second
        // window.
        m_created = true;
        m_view.Create();
    }
    m_view.ShowAndActivate();
}

std::string CAddFriendDlg::StripText() const {
    std::string text = StripFormat();
    // Swaps the two characters of the placeholder for the name. The name is inserted as plain
    // text, so a "%s" inside it is not expanded. A format without the placeholder would make
    // replace throw.
    text.replace(text.find("%s"), 2, m_targetName);
    return text;
}

bool CAddFriendDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(Title());
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.AttachTextButton(kCancelId, m_cancelButton);
    m_view.AttachTextButton(kOkId, m_okButton);
    m_cancelButton.OnAttached(bitmaps);
    m_okButton.OnAttached(bitmaps);
    m_view.CenterOnDesktop();
    m_view.FocusControl(kMessageEditId);
    return false;  // the focus is set
}

bool CAddFriendDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    const int w = m_view.ClientRect().Width();
    CProfileCard::DrawTitleStrip(dc, 4, 28, w - 8);
    CSkinPainter::DrawTextAt(dc, 10, 35, 13, kSkinWhite, StripText(), true);
    CProfileCard::DrawPanelFrame(dc, 4, 56, w - 5, 170);
    // One pixel inside the frame on each side, so the fill leaves the border visible.
    dc.FillRect({5, 57, w - 6, 169}, kSkinWhite);
    return true;
}

void CAddFriendDlg::OnCommand(int id) {
    switch (id) {
        case kOkId:
            OnOK();
            return;
        case kCancelId:
            OnCancel();
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

void CAddFriendDlg::OnOK() {
    const GbkEncoding typed = EncodeGbk(m_view.ControlUtf8(kMessageEditId));
    if (!typed.m_lost.empty()) {
        // Told before it goes: the marked characters reach the target as "?", or the user edits them.
        m_view.MarkUnsendable(kMessageEditId, typed.m_lost);
        if (!m_ask || !m_ask(MessagingTexts::UnsendableRequest())) {
            m_view.FocusControl(kMessageEditId);
            return;
        }
    }
    m_message = typed.m_gbk;
    FriendRequest request;
    request.m_userId = m_own.m_userId;
    request.m_targetId = m_targetId;
    request.m_nickname = m_own.m_nickname;
    request.m_targetName = m_targetName;
    request.m_account = m_own.m_account;
    request.m_membership = m_own.m_member;
    request.m_faceIndex = m_own.m_face;
    request.m_online = m_own.m_online;
    request.m_requestText = m_message;
    if (m_send) m_send(*request.Encode());
    ClearMessage();
    m_view.Hide();
}

// Unlike OnCancel, which just hides, closing also discards the typed text.
void CAddFriendDlg::OnClose() {
    ClearMessage();
    m_view.Hide();
}

void CAddFriendDlg::ClearMessage() {
    m_message.clear();
    m_view.SetControlText(kMessageEditId, m_message);
}

}  // namespace zq
