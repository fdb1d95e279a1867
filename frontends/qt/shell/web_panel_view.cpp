/*
 * Hosts a CWebBrowser2 in a skinned window and links it to the bound CWebPanelDlg. The constructor
 * records the browser's place, and Create builds the browser there before InitDialog runs.
 * Afterwards size changes and timer ticks go to the dialog, which answers through calls such as
 * MoveBrowser and Navigate.
 */
#include "frontends/qt/shell/web_panel_view.h"

#include <QTimerEvent>

#include "frontends/qt/shell/template_controls.h"
#include "frontends/qt/shell/web_browser2.h"
#include "frontends/qt/shell/window_placement.h"

namespace zq {

CWebPanelView::CWebPanelView(QWidget* parent, bool layered, IShellPort* shell)
    : CSkinDialogView(parent, layered), m_shell(shell) {
    const CTemplateControls controls(CWebPanelDlg::kTemplateId, QSize(CWebPanelDlg::kWidth, CWebPanelDlg::kHeight));
    resize(controls.Size());
    // Create reads this rectangle back; without a template it is empty.
    SetControlRect(CWebPanelDlg::kBrowserId, controls.Rect(CWebPanelDlg::kBrowserId));
}

CWebPanelView::~CWebPanelView() = default;

void CWebPanelView::Bind(CWebPanelDlg& dlg) {
    m_dlg = &dlg;
    SetSkin(&dlg);
}

void CWebPanelView::Create() {
    // The template's control first, as the dialog's initialisation finds it in place.
    const SkinRect r = ControlRect(CWebPanelDlg::kBrowserId);
    m_browser = new CWebBrowser2(this);
    m_browser->SetShell(m_shell);
    m_browser->SetOpenOnNavigate(true);  // every panel is opened by the user's command
    m_browser->setGeometry(r.left, r.top, r.Width(), r.Height());
    InitDialog();
}

void CWebPanelView::OnInitialised() {
    // Gives the dialog a first layout, since resizeEvent skips it until both dialog and browser
    // exist.
    if (m_dlg) m_dlg->OnSize();
}

bool CWebPanelView::TimerRunning(int id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second.isActive();
}

// Starting an id that already runs restarts it with the new period, so one id never ticks twice.
void CWebPanelView::SetTimer(int id, uint32_t periodMs) { m_timers[id].start(int(periodMs), this); }

void CWebPanelView::KillTimer(int id) {
    // The entry stays in the map, stopped; that is why TimerRunning asks isActive and not just
    // whether the id is found.
    if (auto it = m_timers.find(id); it != m_timers.end()) it->second.stop();
}

void CWebPanelView::timerEvent(QTimerEvent* event) {
    // Qt reports its own timer id, which is translated here: if the dialog's timer 1 was started
    // as Qt's 7, an event for 7 becomes OnTimer(1).
    for (auto& [id, timer] : m_timers)
        if (timer.timerId() == event->timerId()) {
            if (m_dlg) m_dlg->OnTimer(id);
            return;
        }
    // Timers not started through SetTimer belong to the base classes.
    CSkinDialogView::timerEvent(event);
}

void CWebPanelView::MoveBrowser(const SkinRect& r) {
    if (m_browser) m_browser->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void CWebPanelView::Navigate(const std::string& url) {
    if (m_browser) m_browser->Navigate(url);
}

void CWebPanelView::resizeEvent(QResizeEvent* event) {
    CSkinDialogView::resizeEvent(event);
    if (m_dlg && m_browser) m_dlg->OnSize();
}

void CWebPanelView::CenterOnDesktop() { CenterOnScreen(*this); }

void CWebPanelView::ShowAndActivate() { ShowForeground(*this); }

void CWebPanelView::SendSysCommand(SysCommand command) {
    // A close is the dialog's decision; the other commands keep the base window's handling.
    if (command == kSysClose && m_dlg)
        m_dlg->OnClose();
    else
        CSkinDialogView::SendSysCommand(command);
}

void CWebPanelView::reject() {
    if (m_dlg)
        m_dlg->OnClose();
    else
        CSkinDialogView::reject();
}

}  // namespace zq
