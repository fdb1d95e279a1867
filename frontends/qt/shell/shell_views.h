#pragma once
#include <QPointer>
#include <QWidget>

#include "ui/shell/shell_view_factory.h"

namespace zq {

// The Qt windows of the shell area: system messages, other users' profiles, the settings dialog, the
// about box and the web panels. Default-constructible; the setters are optional.
class CQtShellViews : public IShellViewFactory {
public:
    CQtShellViews() = default;
    // The window the modal ones belong to (none: top-level windows).
    void SetParent(QWidget* parent) { m_parent = parent; }
    // Where a web panel without an embedded browser opens its page (none: the desktop's default browser).
    void SetShell(IShellPort* shell) { m_shell = shell; }
    // False gives the square-corner windows, as on a screen without colour keys.
    void SetLayered(bool on) { m_layered = on; }

    std::unique_ptr<ISysMsgView> MakeSysMsgView() override;
    std::unique_ptr<CProfileWindow> MakeProfileWindow(IShellPort& shell) override;
    std::unique_ptr<ISettingsViews> MakeSettingsViews() override;
    std::unique_ptr<IAboutView> MakeAboutView() override;
    std::unique_ptr<IWebPanelView> MakeWebPanelView() override;

private:
    QPointer<QWidget> m_parent;
    IShellPort* m_shell = nullptr;
    bool m_layered = true;
};

}  // namespace zq
