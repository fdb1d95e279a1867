/*
 * Puts the choice of exit mode on the skinned dialog and offers it to the core as IExitChoiceView,
 * with the selection held in a button group and the result handed back through the modal loop.
 */
#pragma once
#include <QButtonGroup>
#include <memory>
#include <vector>

#include "ui/shell/exit_choice_dlg.h"
#include "frontends/qt/shell/skin_dialog_view.h"
#include "frontends/qt/shell/template_controls.h"
#include "ui/shell/skin_text_button.h"

class QLabel;
class QRadioButton;

namespace zq {

// "退出确认" (template 144), modal: the explanation, the exit modes 1020 / 1017 / 1018 and the buttons
// "关闭" (1) and "继续运行" (2).
class CExitChoiceView : public CSkinDialogView, public IExitChoiceView {
    Q_OBJECT
public:
    explicit CExitChoiceView(QWidget* parent = nullptr, bool layered = true);

    void Bind(CExitChoiceDlg& dlg);
    // The radio of exit mode `index` (0..2).
    QRadioButton* Radio(int index) const;
    CSkinButtonView* CommandButton(int id) const;
    QLabel* Explanation() const { return m_explanation; }

    void SetExplanation(const std::string& gbk) override;
    void PutChoice(int choice) override;
    // Gives -1 while no radio is checked, which is QButtonGroup's answer for an empty selection.
    int GetChoice() const override { return m_group.checkedId(); }
    int RunModal() override;
    void EndDialog(int result) override { done(result); }

protected:
    void OnInitialised() override;

private:
    CTemplateControls m_template;
    CExitChoiceDlg* m_dlg = nullptr;
    QLabel* m_explanation;
    QButtonGroup m_group;
    // Held by value, so both presenters die with the members, before the QWidget base deletes its
    // child widgets.
    CSkinTextButton m_closeButton;
    CSkinTextButton m_keepRunningButton;
    std::vector<CSkinButtonView*> m_buttons;
};

}  // namespace zq
