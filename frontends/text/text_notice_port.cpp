/*
 * Puts the question to the answerer as UTF-8, prints it with the answer, and returns 1 or 2.
 */
#include "frontends/text/text_notice_port.h"

#include "platform/gbk_text.h"

namespace zq::text {

int CTextNoticePort::Confirm(const std::string& gbkText) {
    const bool yes = m_answerer.Ask(GbkToUtf8(gbkText)).yes;
    m_printer.Confirm(gbkText, yes);
    return yes ? 1 : 2;
}

}  // namespace zq::text
