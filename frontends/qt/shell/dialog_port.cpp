/*
 * Builds a fresh view and presenter for each question, binds them and returns the presenter's
 * result.
 */
#include "frontends/qt/shell/dialog_port.h"

#include "frontends/qt/shell/exit_choice_view.h"

namespace zq {

bool CQtDialogPort::RunExitChoice(int& choice) {
    CExitChoiceView view(m_parent);
    CExitChoiceDlg dlg(view);
    view.Bind(dlg);
    return dlg.RunExitChoice(choice);
}

}  // namespace zq
