/*
 * Turns the settings pages and their dialog into "settings" lines. A page with values keeps the
 * controls last put: a new put is compared with them, the differences are printed, and only then
 * is the copy replaced, which GetControls hands back. The dialog view takes the account from the
 * info page's stored texts when shown modeless, but from the dialog's profile card in a modal run.
 */
#include "frontends/text/text_settings_views.h"

#include <cstdio>

#include "platform/gbk_text.h"
#include "ui/shell/shell_texts.h"

namespace zq::text {

namespace {

// One line per value that differs from the previous put (every value on the first put).
template <class Controls, class Value>
void PrintChange(CConsolePrinter& printer, const std::optional<Controls>& before, const Controls& after,
                 const char* key, Value (*text)(const Controls&)) {
    // Values are compared as printed text, so a change that formats alike prints nothing: with
    // m_showMsg 0 before and after, a different custom key is still "default".
    const Value now = text(after);
    if (before && text(*before) == now) return;
    printer.Line("settings", std::string(key) + "=" + now);
}

}  // namespace

template <class Base>
void CTextSettingsPageView<Base>::ShowWindow(bool show) {
    // Only the step from hidden to visible prints; showing a visible page again is silent.
    if (show && !m_visible)
        m_printer.Line("settings", "page " + std::to_string(m_row) + " " + GbkToUtf8(ShellTexts::PageRow(m_row)));
    m_visible = show;
}

// The template's ShowWindow is defined in this source file, so each page interface needs its
// instantiation here or its views will not link.
template class CTextSettingsPageView<IInfoPageView>;
template class CTextSettingsPageView<ISoundPageView>;
template class CTextSettingsPageView<IHotKeyPageView>;
template class CTextSettingsPageView<IOtherPageView>;

// An id that was never set reads as empty, and the lookup adds no entry for it.
std::string CTextInfoPageView::Text(int id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

void CTextSoundPageView::PutControls(const SoundPageControls& controls) {
    PrintChange<SoundPageControls, std::string>(
        m_printer, m_controls, controls, "playsound",
        [](const SoundPageControls& c) { return std::string(c.m_playSound ? "1" : "0"); });
    PrintChange<SoundPageControls, std::string>(m_printer, m_controls, controls, "soundfile",
                                                [](const SoundPageControls& c) { return GbkToUtf8(c.m_soundFile); });
    m_controls = controls;
}

std::string CTextHotKeyPageView::HotKeyText(const HotKeyPageControls& c) {
    if (c.m_showMsg == 0) return "default";
    char text[32];
    // Modifiers 3 with key 0x58 give "3 0x58".
    std::snprintf(text, sizeof text, "%d 0x%02X", c.m_hotKey.m_modifiers, unsigned(c.m_hotKey.m_virtualKey));
    return text;
}

void CTextHotKeyPageView::PutControls(const HotKeyPageControls& controls) {
    PrintChange<HotKeyPageControls, std::string>(
        m_printer, m_controls, controls, "hotkeysend",
        [](const HotKeyPageControls& c) { return std::to_string(c.m_sendKey); });
    PrintChange<HotKeyPageControls, std::string>(m_printer, m_controls, controls, "hotkey", &HotKeyText);
    m_controls = controls;
}

void CTextOtherPageView::PutControls(const OtherPageControls& controls) {
    PrintChange<OtherPageControls, std::string>(
        m_printer, m_controls, controls, "exitmode",
        [](const OtherPageControls& c) { return std::to_string(c.m_exitMode); });
    m_controls = controls;
}

void CTextSettingsView::ShowAndActivate() {
    m_visible = true;
    m_printer.Line("settings",
                   "shown " + GbkToUtf8(m_title) + " account=" + GbkToUtf8(m_info.Text(CInfoPage::kAccountEditId)));
}

// Bind must come first, since the card is read through m_dlg.
int CTextSettingsView::RunModal() {
    m_visible = true;
    const CProfileCard& card = m_dlg->InfoPage().Card();
    m_printer.Line("settings",
                   "own-profile " + GbkToUtf8(m_title) + " account=" + GbkToUtf8(card.m_account) +
                       " nickname=" + GbkToUtf8(card.m_nickname) + " gender=" + GbkToUtf8(card.GenderText()) +
                       " figure=" + (card.m_figure == 0 ? "boy" : "girl") + " face=" + std::to_string(card.m_face) +
                       " member=" + std::to_string(m_dlg->Member()));
    // The mode is read directly and no question is asked; any mode but kYes means cancel.
    const bool yes = m_answerer && m_answerer->Mode() == AnswerMode::kYes;
    m_dlg->OnCommand(yes ? CSettingsDlg::kOkId : CSettingsDlg::kCancelId);
    return yes ? CSettingsDlg::kOkId : CSettingsDlg::kCancelId;
}

void CTextSettingsView::Close(int result) {
    m_visible = false;
    // Every result other than kOkId is reported as a cancel.
    m_printer.Line("settings", result == CSettingsDlg::kOkId ? "closed ok" : "closed cancel");
}

}  // namespace zq::text
