/*
 * Asks how the client should exit, with an explanation, three radio buttons and two command
 * buttons placed from a template. The label and the radios exist from construction on; the command
 * buttons are made in OnInitialised and pass their clicks to the bound presenter.
 */
#include "frontends/qt/shell/exit_choice_view.h"

#include <QLabel>
#include <QRadioButton>

#include "ui/shell/other_page.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_button_view.h"
#include "frontends/qt/shell/skin_control_colours.h"

namespace zq {

namespace {
// The radio group's controls in the order of the exit modes 0, 1, 2.
constexpr int kRadioIds[] = {COtherPage::kCloseWithHallId, COtherPage::kKeepRunningId, COtherPage::kAskId};
}  // namespace

CExitChoiceView::CExitChoiceView(QWidget* parent, bool layered)
    : CSkinDialogView(parent, layered), m_template(CExitChoiceDlg::kTemplateId, QSize(340, 230)) {
    resize(m_template.Size());
    m_explanation = m_template.MakeLabel(this, -1);
    CSkinControlColouring::Apply(m_explanation, kSkinWhite);  // labels are drawn straight onto the skin
    for (int i = 0; i < 3; ++i) {
        QRadioButton* radio = m_template.MakeRadio(this, kRadioIds[i]);
        CSkinControlColouring::Apply(radio, kSkinWhite);
        // The group id is the exit mode itself, so PutChoice needs no mapping.
        m_group.addButton(radio, i);
    }
}

void CExitChoiceView::Bind(CExitChoiceDlg& dlg) {
    m_dlg = &dlg;
    SetSkin(&dlg);
}

// Null for an index outside 0 to 2.
QRadioButton* CExitChoiceView::Radio(int index) const { return qobject_cast<QRadioButton*>(m_group.button(index)); }

// Null for an unknown id, and for both ids until OnInitialised has made the buttons.
CSkinButtonView* CExitChoiceView::CommandButton(int id) const {
    for (CSkinButtonView* b : m_buttons)
        if (b->Id() == id) return b;
    return nullptr;
}

void CExitChoiceView::SetExplanation(const std::string& gbk) { m_explanation->setText(CQtSkinCanvas::FromGbk(gbk)); }

void CExitChoiceView::PutChoice(int choice) {
    if (QAbstractButton* b = m_group.button(choice)) {
        b->setChecked(true);
        return;
    }
    // No mode: none checked.
    m_group.setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for this loop and restored after it.
    for (QAbstractButton* b : m_group.buttons()) b->setChecked(false);
    m_group.setExclusive(true);
}

void CExitChoiceView::OnInitialised() {
    for (auto [id, presenter] : {std::pair{CExitChoiceDlg::kCloseId, &m_closeButton},
                                 std::pair{CExitChoiceDlg::kKeepRunningId, &m_keepRunningButton}}) {
        // The presenter is looked up at the time of the click, so a click without a bound one does
        // nothing.
        m_buttons.push_back(m_template.MakeSkinButton(this, id, *presenter, [this](int command) {
            if (m_dlg) m_dlg->OnCommand(command);
        }));
        presenter->OnAttached(CQtSkinBitmaps::Instance());
    }
}

int CExitChoiceView::RunModal() {
    InitDialog();
    return exec();
}

}  // namespace zq
