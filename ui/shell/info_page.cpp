/*
 * Connects the profile page's edit and buttons to their presenters, paints the card and opens a
 * portal page for either button. The card is a copy, so after SetCard the edit keeps the old
 * account until Load runs.
 */
#include "ui/shell/info_page.h"

#include "ui/shell/portal_pages.h"

namespace zq {

void CInfoPage::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.AttachTextButton(kMemberButtonId, m_memberButton);
    m_view.AttachTextButton(kPointCentreButtonId, m_pointCentreButton);
    m_memberButton.OnAttached(bitmaps);
    m_pointCentreButton.OnAttached(bitmaps);
    m_view.AttachEdit(kAccountEditId, m_edit);
    m_edit.SetReadOnlyTyping(true);
    Load();
}

void CInfoPage::Load() { m_view.SetControlText(kAccountEditId, m_card.m_account); }

bool CInfoPage::OnEraseBkgnd(ISkinCanvas& dc) {
    m_memberButton.SetPictureSet(1);
    m_pointCentreButton.SetPictureSet(1);
    // The base class's background is not drawn here; the card is given the client rectangle
    // instead.
    m_card.Paint(dc, CProfileCard::kPage, View().ClientRect());
    return true;
}

void CInfoPage::OnCommand(int id) {
    if (id == kMemberButtonId) m_shell.OpenUrl(CPortalPages::MemberPageUrl());
    if (id == kPointCentreButtonId) m_shell.OpenUrl(CPortalPages::PointCentreUrl());
}

}  // namespace zq
