#pragma once
#include <map>
#include <optional>
#include <string>

#include "ui/shell/windowless_skin_view.h"
#include "ui/shell/shell_view_factory.h"
#include "frontends/text/answerer.h"
#include "frontends/text/console_printer.h"
#include "frontends/text/text_skin_window.h"

namespace zq::text {

// A settings page in the terminal: its controls are data, and a page coming into view prints
// "settings: page N NAME".
template <class Base>
class CTextSettingsPageView : public Base {
public:
    CTextSettingsPageView(CConsolePrinter& printer, int row) : m_printer(printer), m_row(row) {}
    SkinRect ClientRect() const override { return {0, 0, 394, 294}; }
    void MoveWindow(const SkinRect&) override {}
    void ShowWindow(bool show) override;
    bool Visible() const { return m_visible; }

protected:
    CConsolePrinter& m_printer;
    int m_row;
    bool m_visible = false;
};

class CTextInfoPageView : public CTextSettingsPageView<IInfoPageView> {
public:
    using CTextSettingsPageView::CTextSettingsPageView;
    void AttachTextButton(int, CSkinTextButton&) override {}
    void AttachEdit(int, CSkinEdit&) override {}
    void SetControlText(int id, const std::string& gbk) override { m_texts[id] = gbk; }
    std::string Text(int id) const;

private:
    std::map<int, std::string> m_texts;
};

// The pages with values print each value that a put changes ("settings: KEY=VALUE"), all of them the
// first time.
class CTextSoundPageView : public CTextSettingsPageView<ISoundPageView> {
public:
    using CTextSettingsPageView::CTextSettingsPageView;
    void CreateButton(int, CSkinImageButton&) override {}
    void PutControls(const SoundPageControls& controls) override;
    SoundPageControls GetControls() const override { return m_controls.value_or(SoundPageControls{}); }
    // No file dialog in a terminal: "settings-set soundfile" names the file.
    std::optional<std::string> RunOpenFileDialog(const OpenFileRequest&) override { return std::nullopt; }

private:
    std::optional<SoundPageControls> m_controls;
};

class CTextHotKeyPageView : public CTextSettingsPageView<IHotKeyPageView> {
public:
    using CTextSettingsPageView::CTextSettingsPageView;
    void PutControls(const HotKeyPageControls& controls) override;
    HotKeyPageControls GetControls() const override { return m_controls.value_or(HotKeyPageControls{}); }
    // "default" (Ctrl+Alt+X) or "MODS 0xVK" (the custom key of control 1032).
    static std::string HotKeyText(const HotKeyPageControls& controls);

private:
    std::optional<HotKeyPageControls> m_controls;
};

class CTextOtherPageView : public CTextSettingsPageView<IOtherPageView> {
public:
    using CTextSettingsPageView::CTextSettingsPageView;
    void PutControls(const OtherPageControls& controls) override;
    OtherPageControls GetControls() const override { return m_controls.value_or(OtherPageControls{}); }

private:
    std::optional<OtherPageControls> m_controls;
};

// The settings dialog's window: "settings: shown TITLE account=A" when it comes forward, "settings: closed
// ok|cancel" when it ends. A modal run (the own profile) prints the card and presses OK with --yes, else
// cancel, so that a front end without a user never blocks.
class CTextSettingsView : public ISettingsView, public CWindowlessSkinView {
public:
    CTextSettingsView(CConsolePrinter& printer, const CAnswerer* answerer, const CTextInfoPageView& info)
        : m_printer(printer), m_answerer(answerer), m_info(info) {}
    void Bind(CSettingsDlg& dlg) { m_dlg = &dlg; }
    bool Visible() const { return m_visible; }

    void AttachTextButton(int, CSkinTextButton&) override {}
    void SetPageList(const std::vector<std::string>&, int) override {}
    void SelectPageRow(int) override {}
    void MoveControl(int, const SkinRect&) override {}
    void CenterOnDesktop() override {}
    void ShowAndActivate() override;
    int RunModal() override;
    void Close(int result) override;
    void Invalidate() override {}

    SkinRect ClientRect() const override { return {0, 0, 522, 362}; }
    SkinRect WindowRect() const override { return {0, 0, 522, 362}; }
    std::string WindowText() const override { return m_title; }
    void SetWindowText(const std::string& gbk) override { m_title = gbk; }
    // The caption's close button cancels, as "取消" does.
    void SendSysCommand(SysCommand c) override {
        if (c == kSysClose && m_dlg) m_dlg->OnCancel();
    }

private:
    CConsolePrinter& m_printer;
    const CAnswerer* m_answerer;
    const CTextInfoPageView& m_info;
    CSettingsDlg* m_dlg = nullptr;
    std::string m_title;  // GBK
    bool m_visible = false;
};

// One settings window's views, made together by CTextShellViews.
class CTextSettingsViews : public ISettingsViews {
public:
    CTextSettingsViews(CConsolePrinter& printer, const CAnswerer* answerer)
        : m_info(printer, 0),
          m_sound(printer, 1),
          m_hotKey(printer, 2),
          m_other(printer, 3),
          m_dialog(printer, answerer, m_info) {}

    ISettingsView& Dialog() override { return m_dialog; }
    SettingsPageViews Pages() override { return {m_info, m_sound, m_hotKey, m_other}; }
    void Create(CSettingsDlg& dlg) override {
        m_dialog.Bind(dlg);
        dlg.OnInitDialog(m_bitmaps);
    }

private:
    CTextInfoPageView m_info;
    CTextSoundPageView m_sound;
    CTextHotKeyPageView m_hotKey;
    CTextOtherPageView m_other;
    CTextSettingsView m_dialog;
    CNoBitmaps m_bitmaps;
};

}  // namespace zq::text
