/*
 * Puts the exit question to the answerer as a single line of text, takes a mode from the rest of a
 * yes answer, and reports the outcome through the printer.
 */
#include "frontends/text/text_dialog_port.h"

#include <cstdlib>

namespace zq::text {

namespace {

// CExitChoiceDlg's own texts: title, message and the two buttons.
constexpr const char* kTitle = "退出确认";
constexpr const char* kMessage = "这是您首次退出蓝鸽，请选择以后退出的方式，退出方式也可以随时在蓝鸽客户端内设置";
constexpr const char* kCloseButton = "关闭";
constexpr const char* kKeepRunningButton = "继续运行";
constexpr int kLastChoice = 2;  // the radio group's three exit modes 0..2

}  // namespace

bool CTextDialogPort::RunExitChoice(int& choice) {
    // Kept because `choice` may change below and the printer is given both values.
    const int preset = choice;
    const Answer answer = m_answerer.Ask(std::string(kTitle) + ": " + kMessage + " (yes [0-2] = " + kCloseButton +
                                         ", no = " + kKeepRunningButton + ", choice now " +
                                         std::to_string(preset) + ")");
    if (answer.yes && !answer.rest.empty()) {
        char* end = nullptr;
        const long picked = std::strtol(answer.rest.c_str(), &end, 10);
        // "yes 2" picks 2; "yes 5" or "yes x" still closes, with the preset.
        if (*end == '\0' && picked >= 0 && picked <= kLastChoice) choice = int(picked);
    }
    m_printer.ExitChoice(preset, choice, answer.yes);
    return answer.yes;
}

}  // namespace zq::text
