/*
 * Passes the address or program path to the printer and does nothing else.
 */
#include "frontends/text/text_shell_port.h"

namespace zq::text {

void CTextShellPort::OpenUrl(const std::string& url) { m_printer.ShellOpen(url); }

void CTextShellPort::StartProgram(const std::string& path) { m_printer.ShellStart(path); }

}  // namespace zq::text
