#pragma once
#include "ui/shell/confirm_dlg.h"
#include "frontends/qt/shell/skin_dialog_view.h"

namespace zq {

// The confirmation box "确认" on the skinned dialog: text buttons 1 "确认" and 2 "取消".
class CConfirmView : public CSkinDialogView, public IConfirmView {
    Q_OBJECT
public:
    explicit CConfirmView(QWidget* parent = nullptr, bool layered = true);
    CConfirmDlg& Dlg() { return m_dlg; }

    int RunModal() override;

protected:
    void OnInitialised() override;

private:
    CConfirmDlg m_dlg;
};

}  // namespace zq
