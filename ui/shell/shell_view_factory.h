#pragma once
// The views of the system-message windows and the profile windows.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

#include <memory>

#include "core/ports/shell_port.h"
#include "ui/shell/profile_window.h"
#include "ui/shell/sys_msg_dlg.h"

namespace zq {

class IShellViewFactory {
public:
    virtual ~IShellViewFactory() = default;
    // One view per system-message window; the dialog made on it binds itself to it and owns neither.
    virtual std::unique_ptr<ISysMsgView> MakeSysMsgView() = 0;
    // Another user's profile window, its view bound to its dialog.
    virtual std::unique_ptr<CProfileWindow> MakeProfileWindow(IShellPort& shell) = 0;
};

}  // namespace zq
