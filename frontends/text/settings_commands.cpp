// zq-text commands of the settings window: open it, switch pages, set its controls as the user would, and
// press its buttons. The controls are set through the page views, so that the dialog reads them as it reads
// the GUI's.

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/gbk_text.h"
#include "ui/shell/settings_dlg.h"
#include "frontends/text/buddy_commands.h"

namespace zq::text {

namespace {

// A whole word as a number (decimal, or 0x hex); nothing otherwise.
std::optional<int> NumberOf(const std::string& word) {
    // The empty word is refused here, as strtol would otherwise let it pass as 0.
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x42" gives 66, "42" gives 42, and a leading 0
    // alone means octal, so "010" gives 8.
    const long n = std::strtol(word.c_str(), &end, 0);
    if (*end != '\0') return std::nullopt;
    return int(n);
}

// Splits at any run of whitespace, so an empty or blank text gives no words. The callers check the
// count before they index.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The rest of `text` after its first word, leading blanks dropped (a file name may hold blanks).
std::string AfterFirstWord(const std::string& text) {
    // For "soundfile my song.wav", `at` goes from 0 to the blank at 9 and then to 10, which gives
    // "my song.wav". Blanks at the end are kept, and a text of one word gives an empty string.
    size_t at = text.find_first_not_of(' ');
    at = at == std::string::npos ? at : text.find(' ', at);
    if (at == std::string::npos) return {};
    at = text.find_first_not_of(' ', at);
    return at == std::string::npos ? std::string() : text.substr(at);
}

// Reads a page's controls, lets `change` edit them and puts them back (the view prints what changed).
template <class View, class Page, class Change>
void Edit(Page& page, Change change) {
    // A cast to a reference throws std::bad_cast if the page's view does not implement `View`, so
    // the interface named in each call has to match the page.
    View& view = dynamic_cast<View&>(page.View());
    // `auto` makes a copy holding every control's present value, so the fields that `change`
    // leaves alone go back as they were.
    auto controls = view.GetControls();
    change(controls);
    view.PutControls(controls);
}

// A 0 or 1 flag word; nothing otherwise.
std::optional<int> FlagOf(const std::string& word) {
    const std::optional<int> n = NumberOf(word);
    if (!n || (*n != 0 && *n != 1)) return std::nullopt;
    return n;
}

}  // namespace

void AddSettingsCommands(CCommandInterpreter& commands, CMainDlg& dlg, CConsolePrinter& printer) {
    // The open settings window, or an error line.
    auto window = [&dlg, &printer]() -> CSettingsDlg* {
        // Looked up anew for each command, because the window can be opened or closed between two
        // lines. Handlers copy this lambda, which itself refers to `dlg` and `printer`.
        CSettingsDlg* w = dlg.SettingsWindow();
        if (!w) printer.Error("the settings window is not open (settings opens it)");
        return w;
    };

    commands.AddCommand("settings", "settings",
                        "tray menu \"设置\" (32790): opens the settings window or brings it forward",
                        [&dlg](const std::string&) { dlg.OnCommand(kCmdSettings); });
    commands.AddCommand("face", "face",
                        "a click on the own face in the main window: the settings window, as \"settings\"",
                        [&dlg](const std::string&) { dlg.OnFaceClick(); });
    commands.AddCommand("about", "about", "system menu \"关于 ZQ(&A)...\": the about box",
                        [&dlg](const std::string&) { dlg.OnAbout(); });

    commands.AddCommand("settings-page", "settings-page N", "selects row N (0 to 3) of the settings window's page list",
                        [window, &printer](const std::string& rest) {
                            const std::vector<std::string> words = Words(rest);
                            // Exactly one word is accepted: "1 2" gives no row and ends in the
                            // error, as does a missing one.
                            const std::optional<int> row = words.size() == 1 ? NumberOf(words[0]) : std::nullopt;
                            if (!row || *row < 0 || *row >= CSettingsDlg::kPageCount) {
                                printer.Error("settings-page needs a row from 0 to 3: settings-page N");
                                return;
                            }
                            // The argument is checked before the window, so a wrong row is
                            // reported even while the window is closed. A null window has already
                            // printed its own error.
                            if (CSettingsDlg* w = window()) w->OnPageSelected(*row);
                        });

    commands.AddCommand(
        "settings-set", "settings-set KEY VALUE",
        "sets a control of the settings window: playsound 0|1, soundfile NAME, hotkeysend 0|1, "
        "hotkey default|MODS VK (MODS: 1 Shift, 2 Ctrl, 4 Alt), exitmode 0|1|2",
        [window, &printer](const std::string& rest) {
            const std::vector<std::string> words = Words(rest);
            // An empty line gives an empty key, which matches no branch and ends in the list of
            // keys.
            const std::string key = words.empty() ? "" : words[0];
            // Returns nothing, so that `return usage(...)` can report and leave the handler in one
            // statement.
            const auto usage = [&printer](const std::string& text) { printer.Error("settings-set " + text); };
            if (key == "playsound") {
                const std::optional<int> on = words.size() == 2 ? FlagOf(words[1]) : std::nullopt;
                if (!on) return usage("playsound needs 0 or 1");
                if (CSettingsDlg* w = window())
                    Edit<ISoundPageView>(w->SoundPage(), [&](SoundPageControls& c) { c.m_playSound = *on != 0; });
            } else if (key == "soundfile") {
                // Taken from the raw line and not from `words`, which would break a name with
                // blanks apart. It arrives as UTF-8 and is put into the control as GBK.
                const std::string name = AfterFirstWord(rest);
                if (name.empty()) return usage("soundfile needs a file name");
                if (CSettingsDlg* w = window())
                    Edit<ISoundPageView>(w->SoundPage(),
                                         [&](SoundPageControls& c) { c.m_soundFile = Utf8ToGbk(name); });
            } else if (key == "hotkeysend") {
                const std::optional<int> enter = words.size() == 2 ? FlagOf(words[1]) : std::nullopt;
                if (!enter) return usage("hotkeysend needs 0 (Alt+S sends) or 1 (Enter sends)");
                if (CSettingsDlg* w = window())
                    Edit<IHotKeyPageView>(w->HotKeyPage(), [&](HotKeyPageControls& c) { c.m_sendKey = *enter; });
            } else if (key == "hotkey") {
                if (words.size() == 2 && words[1] == "default") {
                    // Only m_showMsg is cleared; the m_hotKey in the controls stays as it was.
                    if (CSettingsDlg* w = window())
                        Edit<IHotKeyPageView>(w->HotKeyPage(), [](HotKeyPageControls& c) { c.m_showMsg = 0; });
                    // Outside the window check, so that "default" never reaches the parsing of
                    // MODS and VK, also when no window is open.
                    return;
                }
                // A wrong word count leaves both values empty, so one test below covers missing,
                // malformed and out-of-range input. MODS may be 0, but VK may not.
                const std::optional<int> mods = words.size() == 3 ? NumberOf(words[1]) : std::nullopt;
                const std::optional<int> vk = words.size() == 3 ? NumberOf(words[2]) : std::nullopt;
                // The control keeps one byte of each.
                if (!mods || !vk || *mods < 0 || *mods > 0xFF || *vk <= 0 || *vk > 0xFF)
                    return usage("hotkey needs default or MODS VK (numbers up to 255, e.g. 2 0x42)");
                if (CSettingsDlg* w = window())
                    Edit<IHotKeyPageView>(w->HotKeyPage(), [&](HotKeyPageControls& c) {
                        c.m_showMsg = 1;
                        // The key comes first here, the reverse of the typed order: "hotkey 2
                        // 0x42" stores {66, 2}, which is Ctrl+B.
                        c.m_hotKey = {*vk, *mods};
                    });
            } else if (key == "exitmode") {
                const std::optional<int> mode = words.size() == 2 ? NumberOf(words[1]) : std::nullopt;
                // The three exit modes are the same range that CTextDialogPort accepts for its
                // choice.
                if (!mode || *mode < 0 || *mode > 2) return usage("exitmode needs 0, 1 or 2");
                if (CSettingsDlg* w = window())
                    Edit<IOtherPageView>(w->OtherPage(), [&](OtherPageControls& c) { c.m_exitMode = *mode; });
            } else {
                usage("needs one of playsound, soundfile, hotkeysend, hotkey, exitmode");
            }
        });

    struct Button {
        const char* name;
        int id;
        const char* text;
    };
    static const Button buttons[] = {
        {"settings-apply", CSettingsDlg::kApplyId, "\"应用\" (1013): stores and saves the settings, then a notice"},
        {"settings-ok", CSettingsDlg::kOkId, "\"确定\" (1): stores and saves the settings and closes the window"},
        {"settings-cancel", CSettingsDlg::kCancelId, "\"取消\" (2): closes the window without storing"},
    };
    // Each handler copies its row `b`, since the reference ends with the loop.
    for (const Button& b : buttons)
        commands.AddCommand(b.name, b.name, b.text, [window, b](const std::string&) {
            // Goes through OnCommand with the button's id, so the dialog itself reads the controls
            // that settings-set changed.
            if (CSettingsDlg* w = window()) w->OnCommand(b.id);
        });
}

}  // namespace zq::text
