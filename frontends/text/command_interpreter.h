#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/main_dlg.h"
#include "frontends/text/console_printer.h"
#include "frontends/text/text_main_window.h"

namespace zq::text {

// One command line of standard input → the core's entry point that the GUI's matching event calls.
class CCommandInterpreter {
public:
    CCommandInterpreter(CMainDlg& dlg, CTextMainWindow& window, CConsolePrinter& printer)
        : m_dlg(dlg), m_window(window), m_printer(printer) {}

    // A command of another area: `name` is the first word, `rest` the line after it (UTF-8, unparsed);
    // `usage` and `text` go into the help list.
    using Handler = std::function<void(const std::string& rest)>;
    void AddCommand(const std::string& name, const std::string& usage, const std::string& text, Handler handler);

    void Execute(const std::string& line);
    void PrintHelp();
    void PrintStatus();

private:
    CMainDlg& m_dlg;
    CTextMainWindow& m_window;
    CConsolePrinter& m_printer;
    struct Extra {
        std::string usage;
        std::string text;
        Handler handler;
    };
    std::map<std::string, Extra> m_extra;
    std::vector<std::string> m_extraOrder;
};

}  // namespace zq::text
