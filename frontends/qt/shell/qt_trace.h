#pragma once
#include <QString>
#include <string>

namespace zq {

// ZQ_TRACE=1: one plain line on standard error per state change a user could see, for the end-to-end runs.
// The lines (UTF-8; <gbk> texts converted):
//   window shown | window hidden | window minimised | window destroyed
//   caption <text>                        the state line of the caption area ("登录中", "alice（在线）")
//   tray icon <n> | tray icon face <n>    a still tray icon (resource number or face index)
//   tray animation <icon> <icon>...       an animation started (icons as above, "face <n>" for a face)
//   tray unavailable                      no notification area: the tray stays disabled
//   tree friend <id> online|offline       a friend row added or changed state
//   tree enemy <id>                       a blacklist row added
//   tree gone <id>                        a row removed
//   chat window <id> shown | chat window <id> hidden
//   chat line <id> <body>                 a line appended to the display of the chat window with <id>
//   notice <text> | confirm <text> | message box <text>
//   open url <url>                        (a password in the address is shown as ***)
//   start program <path>
//   sound <path> | beep
//   hot key <id> <modifiers> <virtual key> registered|refused | hot key pressed
class CQtTrace {
public:
    static bool On();
    static void Line(const QString& line);
    static void Line(const std::string& utf8) { Line(QString::fromStdString(utf8)); }
    // A GBK text of the core as it would be shown.
    static QString Gbk(const std::string& gbk);
};

}  // namespace zq
