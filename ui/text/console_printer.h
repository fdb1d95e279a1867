#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/tray_port.h"
#include "platform/gbk_text.h"
#include "ui/shell/resource_catalog.h"

namespace zq::text {

// A UTF-8 text on one line with the given byte ranges in brackets ("a[😀]b"); line breaks become " / ".
std::string MarkRanges(const std::string& utf8, const std::vector<TextRange>& ranges);

// Every user-visible effect of zq-text as one UTF-8 line "kind: text", flushed at once, so scripts and tests
// can match on the kind. A new kind of line is one more function here that calls Line.
class CConsolePrinter {
public:
    explicit CConsolePrinter(std::FILE* out = stdout) : m_out(out) {}

    void Line(std::string_view kind, std::string_view utf8Text);

    // Texts from the core come as GBK.
    void Notice(const std::string& gbk);
    void Confirm(const std::string& gbk, bool yes);
    void MessageBox(const std::string& gbk);
    void Window(std::string_view state);  // shown, hidden, restored, minimised, front, destroyed
    void Caption(const std::string& gbk);
    void Title(const std::string& gbk);
    void TrayTip(const std::string& gbk);
    void TrayIconShown(const TrayIcon& icon);
    void TrayAnimate(const std::vector<TrayIcon>& icons, unsigned periodMs);
    void TrayStop();
    void TrayRemoved();
    void TrayMenu(const MenuItem& popup, int defaultItem, bool defaultByPosition);
    void Sound(const std::string& path);
    void HotKeyRegister(int id, int modifiers, int virtualKey, bool ok);
    void HotKeyUnregister(int id);
    void ExitChoice(int preset, int choice, bool closed);
    void ShellOpen(const std::string& url);
    void ShellStart(const std::string& path);
    void Ask(std::string_view utf8Question);
    void Status(std::string_view utf8Text);
    void Help(std::string_view utf8Text);
    void Error(std::string_view utf8Text);
    void InputEnded();  // standard input has ended; the client keeps running

private:
    std::FILE* m_out;
};

}  // namespace zq::text
