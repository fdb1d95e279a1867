/*
 * Prepares a centred, titled notice box and paints its message; the base class runs first in both
 * steps, so the text lands on the finished background.
 */
#include "ui/shell/notice_dlg.h"

#include "ui/shell/skin_painter.h"
#include "ui/shell/skin_texts.h"

namespace zq {

bool CNoticeDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    CSkinDialog::OnInitDialog(bitmaps);
    m_noticeView.CenterOnDesktop();
    m_noticeView.SetWindowText(SkinTexts::Notice());
    return true;
}

bool CNoticeDlg::OnEraseBkgnd(ISkinCanvas& dc) {
    CSkinDialog::OnEraseBkgnd(dc);
    CSkinPainter::DrawTextIn(dc, TextRect(View().ControlRect(kTextAreaId)), 12, kSkinWhite, m_text, false);
    return true;
}

}  // namespace zq
