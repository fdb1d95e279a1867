#pragma once
#include "ui/shell/profile_dlg.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/template_controls.h"

namespace zq {

class CSkinEditView;

// Another user's profile (template 147), modal: the card drawn by the dialog, the account in the read-only
// edit 1003, "成为会员" (1026), "负分清零" (1027) and "关闭" (1).
class CProfileView : public CSkinDialogView, public IProfileView {
    Q_OBJECT
public:
    explicit CProfileView(QWidget* parent = nullptr, bool layered = true);

    void Bind(CProfileDlg& dlg);
    CSkinEditView* AccountEdit() const { return m_edit; }

    void AttachTextButton(int id, CSkinTextButton& button) override;
    void AttachEdit(int id, CSkinEdit& edit) override;
    void SetControlText(int id, const std::string& gbk) override;
    void CenterOnDesktop() override;
    int RunModal() override;
    void EndDialog(int result) override { done(result); }

protected:
    void OnInitialised() override;

private:
    CTemplateControls m_template;
    CProfileDlg* m_dlg = nullptr;
    CSkinEdit* m_presenterEdit = nullptr;
    CSkinEditView* m_edit = nullptr;
};

}  // namespace zq
