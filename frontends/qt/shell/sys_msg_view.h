#pragma once
#include <map>

#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/template_controls.h"
#include "ui/shell/sys_msg_dlg.h"

namespace zq {

class CSkinEditView;

// The window of one "系统消息" (template 137): the text read-only in edit 1035, "查看" (2, hidden until a gift
// notice shows it) and "关闭" (1). Modeless; closing it by any way goes through the dialog.
class CSysMsgView : public CSkinDialogView, public ISysMsgView {
    Q_OBJECT
public:
    explicit CSysMsgView(QWidget* parent = nullptr, bool layered = true);

    CSysMsgDlg* Dlg() const { return m_dlg; }
    CSkinEditView* TextEdit() const { return m_edit; }

    void Bind(CSysMsgDlg& dlg) override;
    void Create() override;
    void AttachTextButton(int id, CSkinTextButton& button) override;
    void AttachEdit(int id, CSkinEdit& edit) override;
    void SetControlText(int id, const std::string& gbk) override;
    void ShowControl(int id, bool show) override;
    void CenterOnDesktop() override;
    void ShowAndActivate() override;
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    void SendSysCommand(SysCommand command) override;

public slots:
    void reject() override;

protected:
    void OnInitialised() override;

private:
    CTemplateControls m_template;
    CSysMsgDlg* m_dlg = nullptr;
    CSkinEdit* m_presenterEdit = nullptr;
    CSkinEditView* m_edit = nullptr;
    std::map<int, QWidget*> m_controls;
};

}  // namespace zq
