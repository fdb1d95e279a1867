#pragma once
#include "ui/messaging/chat_view_factory.h"
#include "ui/text/console_printer.h"

namespace zq::text {

// The views of the chat windows and the history viewer as printed lines.
class CTextChatViews : public IChatViewFactory {
public:
    explicit CTextChatViews(CConsolePrinter& printer) : m_printer(printer) {}

private:
    [[maybe_unused]] CConsolePrinter& m_printer;
};

}  // namespace zq::text
