/*
 * Shows another user's profile from the card stored by SetCard, which has to be set before DoModal
 * runs the view. The view then calls back: OnInitDialog fills in the texts and attaches the
 * controls, OnEraseBkgnd paints the card, and OnCommand closes the dialog or opens a portal page
 * through the shell port.
 */
#include "ui/shell/profile_dlg.h"

#include "ui/shell/portal_pages.h"
#include "ui/shell/shell_texts.h"

namespace zq {

std::string CProfileDlg::Title(const std::string& gbkNickname) {
    std::string title = ShellTexts::ProfileTitle();
    // The text must contain "%s": without it find gives npos and replace throws std::out_of_range.
    title.replace(title.find("%s"), 2, gbkNickname);
    return title;
}

bool CProfileDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(Title(m_card.m_nickname));
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.AttachTextButton(kMemberButtonId, m_memberButton);
    m_view.AttachTextButton(kPointCentreButtonId, m_pointCentreButton);
    m_view.AttachTextButton(kCloseButtonId, m_closeTextButton);
    for (CSkinTextButton* b : {&m_memberButton, &m_pointCentreButton, &m_closeTextButton}) b->OnAttached(bitmaps);
    m_view.AttachEdit(kAccountEditId, m_edit);
    m_view.SetControlText(kAccountEditId, m_card.m_account);
    m_edit.SetReadOnlyTyping(true);
    m_view.CenterOnDesktop();
    return true;
}

bool CProfileDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    m_memberButton.SetPictureSet(1);
    m_pointCentreButton.SetPictureSet(1);
    // Painted last, over the background the base class has just drawn.
    m_card.Paint(dc, CProfileCard::kDialog, m_view.ClientRect());
    return true;
}

void CProfileDlg::OnCommand(int id) {
    switch (id) {
        case kCloseButtonId:
            m_view.EndDialog(kCloseButtonId);
            return;
        case kMemberButtonId:
            m_shell.OpenUrl(CPortalPages::MemberPageUrl());
            return;
        case kPointCentreButtonId:
            m_shell.OpenUrl(CPortalPages::PointCentreUrl());
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

}  // namespace zq
