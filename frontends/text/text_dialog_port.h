#pragma once
#include "core/ports/dialog_port.h"
#include "frontends/text/answerer.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// The exit choice answered like a confirmation: yes closes with the preset choice (on the terminal
// "yes N" picks choice N), no keeps the client running.
class CTextDialogPort : public IDialogPort {
public:
    CTextDialogPort(CConsolePrinter& printer, CAnswerer& answerer) : m_printer(printer), m_answerer(answerer) {}

    bool RunExitChoice(int& choice) override;

private:
    CConsolePrinter& m_printer;
    CAnswerer& m_answerer;
};

}  // namespace zq::text
