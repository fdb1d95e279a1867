#include "ui/text/buddy_commands.h"

namespace zq::text {

void AddRequestCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer) {
    (void)commands, (void)dlg, (void)printer;
}

}  // namespace zq::text
