#pragma once
#include <memory>

#include "ui/shell/windowless_skin_view.h"
#include "ui/shell/shell_view_factory.h"
#include "frontends/text/answerer.h"
#include "frontends/text/console_printer.h"
#include "frontends/text/text_settings_views.h"
#include "frontends/text/text_skin_window.h"

namespace zq::text {

// "system-message: TEXT" (with " [view]" for a gift notice) when a notice window opens.
class CTextSysMsgView : public CTextSkinWindow<ISysMsgView, CSysMsgDlg> {
public:
    using CTextSkinWindow::CTextSkinWindow;
    void AttachTextButton(int, CSkinTextButton&) override {}
    void AttachEdit(int, CSkinEdit&) override {}
    void SetControlText(int id, const std::string& gbk) override { CTextSkinWindow::SetControlText(id, gbk); }
    void ShowControl(int, bool) override {}
    void ShowAndActivate() override;
};

// "web-panel: TITLE URL" when a web panel opens (a password in the address is printed as "***").
class CTextWebPanelView : public CTextSkinWindow<IWebPanelView, CWebPanelDlg> {
public:
    using CTextSkinWindow::CTextSkinWindow;
    void SetTimer(int, uint32_t) override {}
    void KillTimer(int) override {}
    bool HasBrowser() const override { return false; }
    void MoveBrowser(const SkinRect&) override {}
    // No browser in a terminal: the address was printed when the window came up.
    void Navigate(const std::string&) override {}
    void SetWindowSize(int, int) override {}
    void ShowAndActivate() override;
    void Invalidate() override {}
};

// "profile: TITLE account=A nickname=N gender=G figure=boy|girl face=F", then closed at once.
class CTextProfileView : public IProfileView, public CWindowlessSkinView {
public:
    explicit CTextProfileView(CConsolePrinter& printer) : m_printer(printer) {}
    void Bind(CProfileDlg& dlg) { m_dlg = &dlg; }

    void AttachTextButton(int, CSkinTextButton&) override {}
    void AttachEdit(int, CSkinEdit&) override {}
    void SetControlText(int id, const std::string& gbk) override;
    void CenterOnDesktop() override {}
    int RunModal() override;
    void EndDialog(int) override {}
    SkinRect ClientRect() const override { return {0, 0, 420, 336}; }
    SkinRect WindowRect() const override { return {0, 0, 420, 336}; }
    std::string WindowText() const override { return m_title; }
    void SetWindowText(const std::string& gbk) override { m_title = gbk; }

private:
    CConsolePrinter& m_printer;
    CProfileDlg* m_dlg = nullptr;
    CNoBitmaps m_bitmaps;
    std::string m_title, m_account;  // GBK
};

// "about: TITLE product=P icon=N", then closed by its OK button.
class CTextAboutView : public IAboutView {
public:
    explicit CTextAboutView(CConsolePrinter& printer) : m_printer(printer) {}
    void SetTitle(const std::string& gbk) override { m_title = gbk; }
    void SetIcon(int iconId) override { m_icon = iconId; }
    void SetProductName(const std::string& gbk) override { m_product = gbk; }
    int RunModal() override;

private:
    CConsolePrinter& m_printer;
    std::string m_title, m_product;  // GBK
    int m_icon = 0;
};

// The views of the system-message, profile, settings, about and web-panel windows as printed lines. The answerer
// decides the modal settings dialog (OK only with --yes); without one it is cancelled.
class CTextShellViews : public IShellViewFactory {
public:
    explicit CTextShellViews(CConsolePrinter& printer, const CAnswerer* answerer = nullptr)
        : m_printer(printer), m_answerer(answerer) {}

    std::unique_ptr<ISysMsgView> MakeSysMsgView() override { return std::make_unique<CTextSysMsgView>(m_printer); }
    std::unique_ptr<CProfileWindow> MakeProfileWindow(IShellPort& shell) override;
    std::unique_ptr<ISettingsViews> MakeSettingsViews() override {
        return std::make_unique<CTextSettingsViews>(m_printer, m_answerer);
    }
    std::unique_ptr<IAboutView> MakeAboutView() override { return std::make_unique<CTextAboutView>(m_printer); }
    std::unique_ptr<IWebPanelView> MakeWebPanelView() override {
        return std::make_unique<CTextWebPanelView>(m_printer);
    }

private:
    CConsolePrinter& m_printer;
    const CAnswerer* m_answerer;
};

}  // namespace zq::text
