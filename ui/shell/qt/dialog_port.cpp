/*
 * Runs the exit choice on a stack-built view and dialog, bound before running.
 */
#include "ui/shell/qt/dialog_port.h"

#include "ui/shell/qt/exit_choice_view.h"

namespace zq {

bool CQtDialogPort::RunExitChoice(int& choice) {
    CExitChoiceView view(m_parent);
    CExitChoiceDlg dlg(view);
    view.Bind(dlg);
    return dlg.RunExitChoice(choice);
}

}  // namespace zq
