#pragma once
// The commands and views of the buddy-protocol areas join zq-text here: each area adds its commands to the
// interpreter in a function of its own file (frontends/text/*_commands.cpp), called once at start.

#include "client/main_dlg.h"
#include "frontends/text/command_interpreter.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

void AddListCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddRequestCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddChatCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);
void AddSettingsCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer);

}  // namespace zq::text
