#pragma once
#include "core/ports/notice_port.h"
#include "frontends/text/answerer.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// Notices and message boxes are printed and dismissed at once; confirmations go to the answerer.
class CTextNoticePort : public INoticePort {
public:
    CTextNoticePort(CConsolePrinter& printer, CAnswerer& answerer) : m_printer(printer), m_answerer(answerer) {}

    void ShowNotice(const std::string& gbkText) override { m_printer.Notice(gbkText); }
    int Confirm(const std::string& gbkText) override;
    void ShowMessageBox(const std::string& gbkText) override { m_printer.MessageBox(gbkText); }

private:
    CConsolePrinter& m_printer;
    CAnswerer& m_answerer;
};

}  // namespace zq::text
