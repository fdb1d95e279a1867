/*
 * Prints a line when an add-friend confirmation, an invitation or a request result is activated,
 * with the GBK text converted to UTF-8. Each ShowAndActivate reads its dialog through m_dlg, which
 * must be set by then.
 */
#include "ui/text/text_request_views.h"

#include "platform/gbk_text.h"

namespace zq::text {

void CTextAddFriendView::ShowAndActivate() {
    m_visible = true;
    m_printer.Line("add-friend", "open " + std::to_string(m_dlg->TargetId()) + " " + GbkToUtf8(m_dlg->TargetName()));
}

// The message field lives in m_message as UTF-8, apart from the base class's controls, so
// ControlText must make the same split by id.
void CTextAddFriendView::SetControlText(int id, const std::string& gbk) {
    if (id == CAddFriendDlg::kMessageEditId)
        m_message = GbkToUtf8(gbk);
    else
        CTextSkinWindow::SetControlText(id, gbk);
}

std::string CTextAddFriendView::ControlText(int id) const {
    return id == CAddFriendDlg::kMessageEditId ? Utf8ToGbk(m_message) : Text(id);
}

void CTextAddFriendView::MarkUnsendable(int id, const std::vector<TextRange>& ranges) {
    if (id != CAddFriendDlg::kMessageEditId) return;
    m_printer.Line("add-friend", "unsendable " + MarkRanges(m_message, ranges));
}

void CTextInviteView::ShowAndActivate() {
    m_visible = true;
    const FriendInvitation& i = m_dlg->Invitation();
    std::string shown = GbkToUtf8(Text(CInviteDlg::kShownTextEditId));
    // Keeps the invitation on one printed line; a "\r\n" pair becomes two spaces.
    for (char& c : shown)
        if (c == '\r' || c == '\n') c = ' ';
    m_printer.Line("invite", "open " + std::to_string(i.m_inviterId) + " " + GbkToUtf8(i.m_inviterNickname) + ": " +
                                 GbkToUtf8(m_dlg->InviterLine()) + " |" + shown);
}

void CTextRequestResultView::ShowAndActivate() {
    m_visible = true;
    m_printer.Line("request-result", GbkToUtf8(m_dlg->Title()) + (m_dlg->Accepted() ? " accepted" : " refused"));
}

}  // namespace zq::text
