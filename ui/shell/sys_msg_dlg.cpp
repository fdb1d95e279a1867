/*
 * Shows one notice text in a modeless window with a close button and an optional view button. Open
 * makes the view create the window, which leads to OnInitDialog, and then shows it. Title,
 * buttons, position and text are set up there, before the window appears. Closing hides the window
 * and sets a flag; the object itself stays until its owner destroys it.
 */
#include "ui/shell/sys_msg_dlg.h"

#include "platform/gbk_text.h"
#include "ui/shell/main_links.h"
#include "ui/shell/profile_card.h"

namespace zq {

namespace {

const std::string& Title() {
    static const std::string gbk = Utf8ToGbk("系统消息");
    return gbk;
}

}  // namespace

CSysMsgDlg::CSysMsgDlg(ISysMsgView& view, const std::string& gbkText, bool showViewButton, PageOpener openGiftPage)
    : CSkinDialog(kTemplateId, view),
      m_view(view),
      m_text(gbkText),
      m_showViewButton(showViewButton),
      m_openGiftPage(std::move(openGiftPage)) {
    // Bind hands out this object, so it comes after the members are initialised.
    m_view.Bind(*this);
}

void CSysMsgDlg::Open() {
    m_view.Create();
    m_view.ShowAndActivate();
}

std::string CSysMsgDlg::GiftLoginUrl(const std::string& userName, const std::string& password) {
    return CMainLinks::GiftPageUrl(userName, password, CMainLinks::kGiftFromNotice);
}

bool CSysMsgDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(Title());
    SetHasMinimiseButton(true);
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.AttachTextButton(kViewButtonId, m_viewButton);
    m_view.AttachTextButton(kCloseButtonId, m_closeTextButton);
    m_viewButton.OnAttached(bitmaps);
    m_closeTextButton.OnAttached(bitmaps);
    m_view.CenterOnDesktop();
    // The button starts hidden in the template, so nothing needs doing when it is not wanted.
    if (m_showViewButton) m_view.ShowControl(kViewButtonId, true);
    m_view.AttachEdit(kTextEditId, m_edit);
    m_view.SetControlText(kTextEditId, m_text);
    m_edit.SetReadOnlyTyping(true);
    return true;
}

bool CSysMsgDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    const SkinRect c = m_view.ClientRect();
    // A client area of 300 by 200 gives right 296 and bottom 164. The white fill then runs from
    // (5, 29) to (295, 163), one pixel inside the frame's coordinates so that the border stays
    // visible.
    const int right = c.Width() - 4, bottom = c.Height() - 36;
    CProfileCard::DrawPanelFrame(dc, 4, 28, right, bottom);
    dc.FillRect({5, 29, right - 1, bottom - 1}, kSkinWhite);
    return true;
}

void CSysMsgDlg::OnCommand(int id) {
    switch (id) {
        case kViewButtonId:
            // Calling an empty std::function throws, so without an opener the button does nothing.
            // SetGiftLogin must have run before the click, or the address is built from empty
            // strings.
            if (m_openGiftPage) m_openGiftPage(GiftLoginUrl(m_userName, m_password));
            return;
        case kCloseButtonId:
            OnClose();
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

void CSysMsgDlg::OnClose() {
    m_closed = true;
    m_view.Hide();
}

}  // namespace zq
