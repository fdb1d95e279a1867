/*
 * Shows the core's GBK texts as modal boxes, two through skinned views made on the stack for one
 * use and one through QMessageBox.
 */
#include "frontends/qt/shell/qt_notice_port.h"

#include <QMessageBox>

#include "config/texts.h"
#include "frontends/qt/shell/confirm_view.h"
#include "frontends/qt/shell/notice_view.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/qt_trace.h"

namespace zq {

// The trace line is written first because Show doesn't return until the box is closed.
void CQtNoticePort::ShowNotice(const std::string& gbkText) {
    CQtTrace::Line("notice " + CQtTrace::Gbk(gbkText));
    CNoticeView view;
    view.Dlg().Show(gbkText);
}

// The dialog's own result code is passed on unchanged.
int CQtNoticePort::Confirm(const std::string& gbkText) {
    CQtTrace::Line("confirm " + CQtTrace::Gbk(gbkText));
    CConfirmView view;
    return view.Dlg().Show(gbkText);
}

void CQtNoticePort::ShowMessageBox(const std::string& gbkText) {
    CQtTrace::Line("message box " + CQtTrace::Gbk(gbkText));
    QMessageBox::information(nullptr, CQtSkinCanvas::FromGbk(CoreTexts::WindowTitle()),
                             CQtSkinCanvas::FromGbk(gbkText));
}

}  // namespace zq
