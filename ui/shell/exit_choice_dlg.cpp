/*
 * Runs the exit question modally and returns whether closing was chosen, together with the exit
 * mode.
 */
#include "ui/shell/exit_choice_dlg.h"

#include "ui/shell/shell_texts.h"

namespace zq {

CExitChoiceDlg::Result CExitChoiceDlg::Run(int preset) {
    // Stored before the modal run, because OnInitDialog checks the radio button from it.
    m_choice = preset;
    const int result = m_view.RunModal();
    return {result == kCloseId, m_choice};
}

bool CExitChoiceDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    m_view.SetWindowText(ShellTexts::ExitChoiceTitle());
    CSkinDialog::OnInitDialog(bitmaps);
    m_view.SetExplanation(ShellTexts::ExitChoiceText());
    m_view.PutChoice(m_choice);
    return true;
}

void CExitChoiceDlg::OnCommand(int id) {
    switch (id) {
        case kCloseId:
            // Read before EndDialog, while the controls still hold the user's choice.
            m_choice = m_view.GetChoice();
            m_view.EndDialog(kCloseId);
            return;
        case kKeepRunningId:
            m_view.EndDialog(kKeepRunningId);
            return;
        default:
            CSkinDialog::OnCommand(id);
    }
}

}  // namespace zq
