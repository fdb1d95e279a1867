/*
 * Runs one typed line as a command against the main dialog, its tray or the window. Execute takes
 * the first word, tries the commands registered through AddCommand, then the built-in ones.
 * Built-in commands check their arguments here, while a registered handler gets the rest of its
 * line and parses it itself.
 */
#include "frontends/text/command_interpreter.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace zq::text {

namespace {

struct CommandHelp {
    const char* name;
    const char* text;
};

// Used for printing alone: a new built-in command needs a branch in Execute as well as a row here.
constexpr CommandHelp kHelp[] = {
    {"show", "show the window (the first request hides it, as at start)"},
    {"open", "the tray menu's 打开蓝鸽"},
    {"tray-click", "left click on the tray icon"},
    {"tray-menu", "right click on the tray icon: prints its menu"},
    {"hotkey", "press the show-message hot key"},
    {"online", "state menu 上线"},
    {"offline", "state menu 离线"},
    {"command N", "menu or button command N"},
    {"close", "the window's close button (hides it)"},
    {"minimise", "the window's minimise button"},
    {"exit", "the tray menu's 退出"},
    {"status", "session state"},
    {"help", "this list"},
};

}  // namespace

void CCommandInterpreter::AddCommand(const std::string& name, const std::string& usage, const std::string& text,
                                     Handler handler) {
    // Registering a name again replaces its handler and texts but keeps its place in the help,
    // without listing it twice.
    if (m_extra.count(name) == 0) m_extraOrder.push_back(name);
    m_extra[name] = Extra{usage, text, std::move(handler)};
}

void CCommandInterpreter::Execute(const std::string& line) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) return;  // an empty line
    // Looked up first, so a registered command takes over a built-in one of the same name.
    if (auto it = m_extra.find(name); it != m_extra.end()) {
        // Cut from the raw line to keep the spacing inside: "say 12  hi  there" hands over "12  hi
        // there". The first match of the name is the command word itself, as only blanks can
        // precede it.
        std::string rest = line.substr(line.find(name) + name.size());
        const size_t start = rest.find_first_not_of(" \t");
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        it->second.handler(rest);
        return;
    }
    std::string argument, extra;
    // A second word is read just to detect that there are too many.
    words >> argument >> extra;

    if (name == "command") {
        char* end = nullptr;
        const long id = argument.empty() ? 0 : std::strtol(argument.c_str(), &end, 10);
        // The empty test must come first, because end is still null then. "12" ends at the
        // terminator and passes; "12x" stops at the x and is refused.
        if (argument.empty() || *end != '\0' || !extra.empty()) {
            m_printer.Error("command needs one number: command N");
            return;
        }
        m_dlg.OnCommand(int(id));
        return;
    }
    // None of the commands below takes an argument, so an unknown name followed by one gets this
    // message too.
    if (!argument.empty()) {
        m_printer.Error("command " + name + " takes no argument");
        return;
    }
    if (name == "show") {
        // The dialog decides whether this request shows the window.
        if (m_dlg.OnShowRequest()) m_window.ShowNormal();
    } else if (name == "open") {
        m_dlg.OnCommand(kCmdOpen);
    } else if (name == "tray-click") {
        m_dlg.Tray().OnTrayNotification(kTrayId, TrayMouse::kLeftButtonDown);
    } else if (name == "tray-menu") {
        m_dlg.Tray().OnTrayNotification(kTrayId, TrayMouse::kRightButtonUp);
    } else if (name == "hotkey") {
        m_dlg.OnHotKey();
    } else if (name == "online") {
        m_dlg.OnCommand(kCmdStateOnline);
    } else if (name == "offline") {
        m_dlg.OnCommand(kCmdStateOffline);
    } else if (name == "close") {
        m_dlg.OnClose();
    } else if (name == "minimise") {
        m_window.Minimise();
    } else if (name == "exit") {
        m_dlg.OnCommand(kCmdExit);
    } else if (name == "status") {
        PrintStatus();
    } else if (name == "help") {
        PrintHelp();
    } else {
        m_printer.Error("unknown command " + name + " (help lists them)");
    }
}

void CCommandInterpreter::PrintHelp() {
    for (const CommandHelp& c : kHelp) m_printer.Help(std::string(c.name) + " - " + c.text);
    // Each name in the order list has an entry in m_extra, so the [] lookup adds nothing.
    for (const std::string& name : m_extraOrder) m_printer.Help(m_extra[name].usage + " - " + m_extra[name].text);
}

void CCommandInterpreter::PrintStatus() {
    // Logged in is tested first and wins if both are true.
    const char* state = m_dlg.LoggedIn() ? "logged-in" : m_dlg.Connecting() ? "logging-in" : "idle";
    m_printer.Status(std::string(state) + " user=" + std::to_string(m_dlg.Profile().m_userId) +
                     " udp-mode=" + std::to_string(m_dlg.UdpMode()) + " hall=" + (m_dlg.HallConnected() ? "1" : "0"));
}

}  // namespace zq::text
