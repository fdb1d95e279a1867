#pragma once
// The views of the system-message windows, the profile windows, the settings windows, the about box and
// the web panels.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

#include <memory>

#include "core/ports/shell_port.h"
#include "ui/shell/about_dlg.h"
#include "ui/shell/profile_window.h"
#include "ui/shell/settings_dlg.h"
#include "ui/shell/sys_msg_dlg.h"
#include "ui/shell/web_panel_dlg.h"

namespace zq {

// The views of one settings window: the dialog's and its four pages'. The dialog is made on them, then
// Create binds them to it (their events go there) and initialises it with the front end's pictures.
// Whoever keeps the dialog keeps these views, and outlives the dialog with them.
class ISettingsViews {
public:
    virtual ~ISettingsViews() = default;
    virtual ISettingsView& Dialog() = 0;
    virtual SettingsPageViews Pages() = 0;
    virtual void Create(CSettingsDlg& dlg) = 0;
};

class IShellViewFactory {
public:
    virtual ~IShellViewFactory() = default;
    // One view per system-message window; the dialog made on it binds itself to it and owns neither.
    virtual std::unique_ptr<ISysMsgView> MakeSysMsgView() = 0;
    // Another user's profile window, its view bound to its dialog.
    virtual std::unique_ptr<CProfileWindow> MakeProfileWindow(IShellPort& shell) = 0;
    // A settings window's views: the main window's modeless one, or the modal one of the own profile.
    virtual std::unique_ptr<ISettingsViews> MakeSettingsViews() = 0;
    virtual std::unique_ptr<IAboutView> MakeAboutView() = 0;
    // One view per web panel; the dialog made on it binds itself to it and owns neither.
    virtual std::unique_ptr<IWebPanelView> MakeWebPanelView() = 0;
};

}  // namespace zq
