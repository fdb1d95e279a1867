#pragma once
// The commands and views of the buddy-protocol areas join zq-text here: each area adds its commands to the
// interpreter in a function of its own file (ui/text/*_commands.cpp), called once at start.

#include "core/main_dlg.h"
#include "ui/text/command_interpreter.h"
#include "ui/text/console_printer.h"

namespace zq::text {

void AddListCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddRequestCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddChatCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddSettingsCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);

}  // namespace zq::text
