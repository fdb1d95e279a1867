#pragma once
#include "ui/shell/notice_dlg.h"
#include "frontends/qt/shell/skin_dialog_view.h"

namespace zq {

// The notice box "提示" on the skinned dialog: one text button "确认".
class CNoticeView : public CSkinDialogView, public INoticeView {
    Q_OBJECT
public:
    explicit CNoticeView(QWidget* parent = nullptr, bool layered = true);
    CNoticeDlg& Dlg() { return m_dlg; }

    void CenterOnDesktop() override;
    int RunModal() override;

protected:
    void OnInitialised() override;

private:
    CNoticeDlg m_dlg;
};

}  // namespace zq
