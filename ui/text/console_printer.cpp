/*
 * Turns each effect of the text front end into a line of the form "kind: text". The public
 * functions convert GBK input to UTF-8 or build the text from numbers and flags, then all pass
 * through Line, the one place that writes to the output stream. Menus and tray icons are first
 * flattened to text by the local helpers. MarkRanges stands apart: it returns a string and prints
 * nothing.
 */
#include "ui/text/console_printer.h"

#include <cstdio>

#include "platform/gbk_text.h"

namespace zq::text {

namespace {

std::string IconText(const TrayIcon& icon) {
    return std::to_string(icon.m_number);
}

// Items as "TEXT=ID", sub-menus as "TEXT(...)", separators as "-"; the default item is marked with '*'.
std::string MenuText(const MenuItem& popup, int defaultItem, bool defaultByPosition) {
    // An "Open" item with id 5, a separator and an "Exit" item with id 7, with default id 7, give
    // "Open=5, -, *Exit=7". Sub-menus recurse with -1, the value for no default.
    std::string out;
    for (size_t i = 0; i < popup.children.size(); ++i) {
        const MenuItem& item = popup.children[i];
        if (!out.empty()) out += ", ";
        // A position counts separators too, so "Exit" in that menu is position 2. By id, 0 never
        // matches, which keeps items without an id unmarked.
        const bool isDefault = defaultByPosition ? int(i) == defaultItem : (item.id != 0 && item.id == defaultItem);
        if (isDefault) out += '*';
        if (item.separator)
            out += '-';
        else if (!item.children.empty())
            out += item.text + "(" + MenuText(item, -1, false) + ")";
        else
            out += item.text + "=" + std::to_string(item.id);
    }
    return out;
}

}  // namespace

// Ranges are byte offsets and must come in ascending order to be marked. For "hi\r\n😀" with the
// range 4 to 8, the plain part gives "hi / " and the result is "hi / [😀]".
std::string MarkRanges(const std::string& utf8, const std::vector<TextRange>& ranges) {
    std::string marked;
    size_t at = 0;
    auto plain = [&marked](std::string_view part) {
        for (size_t i = 0; i < part.size(); ++i) {
            // Dropping the '\r' of a "\r\n" pair makes the pair one " / " instead of two; a lone
            // '\r' or '\n' still gives one.
            if (part[i] == '\r' && i + 1 < part.size() && part[i + 1] == '\n') continue;
            if (part[i] == '\r' || part[i] == '\n')
                marked += " / ";
            else
                marked += part[i];
        }
    };
    for (const TextRange& r : ranges) {
        // Refuses ranges that overlap an earlier one, run backwards or pass the end. The first
        // test also keeps r.m_begin - at from wrapping below zero. After 4 to 8, a range 6 to 10
        // is skipped and its remaining text comes out plain.
        if (r.m_begin < at || r.m_begin > r.m_end || r.m_end > utf8.size()) continue;
        plain(std::string_view(utf8).substr(at, r.m_begin - at));
        marked += "[" + utf8.substr(r.m_begin, r.m_end - r.m_begin) + "]";
        at = r.m_end;
    }
    // Writes what follows the last accepted range, or the whole text when there was none.
    plain(std::string_view(utf8).substr(at));
    return marked;
}

void CConsolePrinter::Line(std::string_view kind, std::string_view utf8Text) {
    std::string line;
    // The extra 3 bytes are for ": " and the newline.
    line.reserve(kind.size() + utf8Text.size() + 3);
    line.append(kind).append(": ").append(utf8Text).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), m_out);
    // Output to a pipe or file is normally block-buffered, so without the flush a reader would
    // wait for lines already written.
    std::fflush(m_out);
}

void CConsolePrinter::Notice(const std::string& gbk) { Line("notice", GbkToUtf8(gbk)); }

void CConsolePrinter::Confirm(const std::string& gbk, bool yes) {
    Line("confirm", GbkToUtf8(gbk) + (yes ? " -> yes" : " -> no"));
}

void CConsolePrinter::MessageBox(const std::string& gbk) { Line("message-box", GbkToUtf8(gbk)); }

void CConsolePrinter::Window(std::string_view state) { Line("window", state); }

void CConsolePrinter::Caption(const std::string& gbk) { Line("caption", GbkToUtf8(gbk)); }

void CConsolePrinter::Title(const std::string& gbk) { Line("title", GbkToUtf8(gbk)); }

void CConsolePrinter::TrayTip(const std::string& gbk) { Line("tray", "tip " + GbkToUtf8(gbk)); }

void CConsolePrinter::TrayIconShown(const TrayIcon& icon) {
    Line("tray", (icon.m_kind == TrayIcon::Kind::kFace ? "face " : "icon ") + IconText(icon));
}

// Resource icon 248 followed by face 3 at 250 ms prints "tray: animate [248 face:3] every 250 ms".
// An empty list prints "[]".
void CConsolePrinter::TrayAnimate(const std::vector<TrayIcon>& icons, unsigned periodMs) {
    std::string list;
    for (const TrayIcon& icon : icons) {
        if (!list.empty()) list += ' ';
        list += (icon.m_kind == TrayIcon::Kind::kFace ? "face:" : "") + IconText(icon);
    }
    Line("tray", "animate [" + list + "] every " + std::to_string(periodMs) + " ms");
}

void CConsolePrinter::TrayStop() { Line("tray", "stop"); }

void CConsolePrinter::TrayRemoved() { Line("tray", "removed"); }

void CConsolePrinter::TrayMenu(const MenuItem& popup, int defaultItem, bool defaultByPosition) {
    Line("tray", "menu " + MenuText(popup, defaultItem, defaultByPosition));
}

void CConsolePrinter::Sound(const std::string& path) { Line("sound", path); }

void CConsolePrinter::HotKeyRegister(int id, int modifiers, int virtualKey, bool ok) {
    // Even a full 32-bit value needs only 11 bytes here: "0x", eight digits and the terminator.
    // Key 90 prints as 0x5A.
    char key[16];
    std::snprintf(key, sizeof key, "0x%02X", unsigned(virtualKey));
    Line("hotkey", "register " + std::to_string(id) + " " + std::to_string(modifiers) + " " + key +
                       (ok ? " ok" : " taken"));
}

void CConsolePrinter::HotKeyUnregister(int id) { Line("hotkey", "unregister " + std::to_string(id)); }

void CConsolePrinter::ExitChoice(int preset, int choice, bool closed) {
    Line("dialog", "exit-choice preset " + std::to_string(preset) + " -> choice " + std::to_string(choice) +
                       (closed ? " closed" : " kept-running"));
}

void CConsolePrinter::ShellOpen(const std::string& url) { Line("shell", "open " + url); }

void CConsolePrinter::ShellStart(const std::string& path) { Line("shell", "start " + path); }

void CConsolePrinter::Ask(std::string_view utf8Question) { Line("ask", utf8Question); }

void CConsolePrinter::Status(std::string_view utf8Text) { Line("status", utf8Text); }

void CConsolePrinter::Help(std::string_view utf8Text) { Line("help", utf8Text); }

void CConsolePrinter::Error(std::string_view utf8Text) { Line("error", utf8Text); }

void CConsolePrinter::InputEnded() { Line("input", "ended"); }

}  // namespace zq::text
