#pragma once
#include "core/ports/shell_port.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// The shell as lines: what would open or start; nothing is ever run from a terminal front end.
class CTextShellPort : public IShellPort {
public:
    explicit CTextShellPort(CConsolePrinter& printer) : m_printer(printer) {}
    void OpenUrl(const std::string& url) override;
    void StartProgram(const std::string& path) override;

private:
    CConsolePrinter& m_printer;
};

}  // namespace zq::text
