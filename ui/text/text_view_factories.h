#pragma once
#include "ui/messaging/chat_view_factory.h"
#include "ui/messaging/request_view_factory.h"
#include "ui/shell/shell_view_factory.h"
#include "ui/text/console_printer.h"

namespace zq::text {

// The views of the messaging and shell windows as printed lines.
class CTextViewFactories : public IChatViewFactory, public IRequestViewFactory, public IShellViewFactory {
public:
    explicit CTextViewFactories(CConsolePrinter& printer) : m_printer(printer) {}

private:
    [[maybe_unused]] CConsolePrinter& m_printer;
};

}  // namespace zq::text
