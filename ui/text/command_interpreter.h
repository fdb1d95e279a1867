#pragma once
#include <string>

#include "core/main_dlg.h"
#include "ui/text/console_printer.h"
#include "ui/text/text_main_window.h"

namespace zq::text {

// One command line of standard input → the core's entry point that the GUI's matching event calls.
class CCommandInterpreter {
public:
    CCommandInterpreter(CMainDlg& dlg, CTextMainWindow& window, CConsolePrinter& printer)
        : m_dlg(dlg), m_window(window), m_printer(printer) {}

    void Execute(const std::string& line);
    void PrintHelp();
    void PrintStatus();

private:
    CMainDlg& m_dlg;
    CTextMainWindow& m_window;
    CConsolePrinter& m_printer;
};

}  // namespace zq::text
