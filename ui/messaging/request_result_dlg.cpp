/*
 * Shows the answer to a friend request in a modeless window: the view creates it hidden,
 * initialisation sets the title and centres it, and painting adds the answer's picture.
 */
#include "ui/messaging/request_result_dlg.h"

#include "ui/shell/skin_painter.h"

namespace zq {

CRequestResultDlg::CRequestResultDlg(IRequestResultView& view, const std::string& gbkTitle, uint8_t accepted)
    : CSkinDialog(kTemplateId, view), m_view(view), m_title(gbkTitle), m_accepted(accepted) {
    // Bound last, when the title and answer are already set.
    m_view.Bind(*this);
}

void CRequestResultDlg::Open() {
    m_view.Create();
    m_view.ShowAndActivate();
}

bool CRequestResultDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(m_title);
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.CenterOnDesktop();
    return true;
}

bool CRequestResultDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    CSkinPainter::DrawBitmap(Picture(), 4, 28, dc);
    return true;
}

}  // namespace zq
