#pragma once
#include "ui/shell/shell_view_factory.h"
#include "ui/text/console_printer.h"

namespace zq::text {

// The views of the system-message and profile windows as printed lines.
class CTextShellViews : public IShellViewFactory {
public:
    explicit CTextShellViews(CConsolePrinter& printer) : m_printer(printer) {}

private:
    [[maybe_unused]] CConsolePrinter& m_printer;
};

}  // namespace zq::text
