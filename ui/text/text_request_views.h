#pragma once
#include "ui/messaging/request_view_factory.h"
#include "ui/text/console_printer.h"

namespace zq::text {

// The views of the add-friend confirmation, the invitation and the request-result windows as printed lines.
class CTextRequestViews : public IRequestViewFactory {
public:
    explicit CTextRequestViews(CConsolePrinter& printer) : m_printer(printer) {}

private:
    [[maybe_unused]] CConsolePrinter& m_printer;
};

}  // namespace zq::text
