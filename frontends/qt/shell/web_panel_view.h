/*
 * Declares a window that is both the Qt side of a web panel and the IWebPanelView its dialog
 * drives. Bind supplies the dialog and Create the browser, so both pointers are null until then
 * and the methods using them check first.
 */
#pragma once
#include <QBasicTimer>
#include <map>

#include "frontends/qt/shell/skin_dialog_view.h"
#include "ui/shell/web_panel_dlg.h"

namespace zq {

class CWebBrowser2;
class IShellPort;

// The window of a web panel (template 148): the skinned frame around the browser control 1034. Modeless.
class CWebPanelView : public CSkinDialogView, public IWebPanelView {
    Q_OBJECT
public:
    explicit CWebPanelView(QWidget* parent = nullptr, bool layered = true, IShellPort* shell = nullptr);
    ~CWebPanelView() override;

    CWebPanelDlg* Dlg() const { return m_dlg; }
    CWebBrowser2* Browser() const { return m_browser; }
    // False for an id never started as well as for one that was stopped.
    bool TimerRunning(int id) const;

    void Bind(CWebPanelDlg& dlg) override;
    void Create() override;
    void SetTimer(int id, uint32_t periodMs) override;
    void KillTimer(int id) override;
    // Turns true within Create, before InitDialog is called.
    bool HasBrowser() const override { return m_browser != nullptr; }
    void MoveBrowser(const SkinRect& rect) override;
    void Navigate(const std::string& url) override;
    void SetWindowSize(int width, int height) override { resize(width, height); }
    void CenterOnDesktop() override;
    void ShowAndActivate() override;
    void Invalidate() override { update(); }
    void Hide() override { hide(); }
    bool IsVisible() const override { return isVisible(); }
    void SendSysCommand(SysCommand command) override;

public slots:
    void reject() override;

protected:
    void OnInitialised() override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    CWebPanelDlg* m_dlg = nullptr;
    // Passed on to the browser in Create; may be null, and pages then go out through
    // QDesktopServices.
    IShellPort* m_shell;
    // A child widget, deleted by Qt along with this window.
    CWebBrowser2* m_browser = nullptr;
    std::map<int, QBasicTimer> m_timers;  // by the dialog's timer id
};

}  // namespace zq
