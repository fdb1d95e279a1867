/*
 * Titles the confirmation box and paints its message in white over the skin background, inside the
 * rectangle of the static control.
 */
#include "ui/shell/confirm_dlg.h"

#include "ui/shell/notice_dlg.h"
#include "ui/shell/skin_painter.h"
#include "ui/shell/skin_texts.h"

namespace zq {

const std::string& CConfirmDlg::ButtonText(int id) {
    // An id other than the confirm button's gets the cancel caption.
    return id == kConfirmId ? SkinTexts::Confirm() : SkinTexts::Cancel();
}

bool CConfirmDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_confirmView.SetWindowText(SkinTexts::Confirm());
    return CSkinDialog::OnInitDialog(bitmaps);
}

bool CConfirmDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    CSkinPainter::DrawTextIn(dc, CNoticeDlg::TextRect(View().ControlRect(kTextAreaId)), 12, kSkinWhite, m_text,
                             false);
    return true;
}

}  // namespace zq
