/*
 * Creates the shell's windows and hands each to the caller as a unique_ptr. Parent, shell and
 * layered flag are read inside the Make methods, so a setter has to run before the call it should
 * affect.
 */
#include "frontends/qt/shell/shell_views.h"

#include "frontends/qt/shell/about_view.h"
#include "frontends/qt/shell/profile_view.h"
#include "frontends/qt/shell/settings_view.h"
#include "frontends/qt/shell/sys_msg_view.h"
#include "frontends/qt/shell/web_panel_view.h"

namespace zq {

// The modeless windows stand on their own (as top-level windows of the desktop); the modal ones belong to
// the parent.
std::unique_ptr<ISysMsgView> CQtShellViews::MakeSysMsgView() {
    return std::make_unique<CSysMsgView>(nullptr, m_layered);
}

std::unique_ptr<CProfileWindow> CQtShellViews::MakeProfileWindow(IShellPort& shell) {
    auto view = std::make_unique<CProfileView>(m_parent, m_layered);
    // The dialog to bind belongs to the window, which takes the view over first; the raw pointer
    // keeps the view reachable after the move.
    CProfileView* raw = view.get();
    auto window = std::make_unique<CProfileWindow>(std::move(view), shell);
    raw->Bind(window->Dlg());
    return window;
}

std::unique_ptr<ISettingsViews> CQtShellViews::MakeSettingsViews() {
    return std::make_unique<CQtSettingsViews>(nullptr, m_layered);
}

// m_parent is a QPointer: if the parent is already gone, the box gets null and becomes a top-level
// window.
std::unique_ptr<IAboutView> CQtShellViews::MakeAboutView() { return std::make_unique<CAboutView>(m_parent); }

std::unique_ptr<IWebPanelView> CQtShellViews::MakeWebPanelView() {
    return std::make_unique<CWebPanelView>(nullptr, m_layered, m_shell);
}

}  // namespace zq
