#pragma once
#include <string>

namespace zq {

struct TrayMenu;
class ISkinDialogView;

// The few window services the main window asks of its front end (the main window's adapter).
class IMainWindowPort {
public:
    virtual ~IMainWindowPort() = default;
    virtual void SetTitle(const std::string& gbkText) = 0;
    virtual void ShowNormal() = 0;
    virtual void Hide() = 0;
    virtual void BringToFront() = 0;
    // Ends the modal run: the front end destroys the window (CMainDlg::OnDestroy) and the client ends.
    virtual void Destroy() = 0;
    // Screen work area and own size, for the placement at the right edge.
    virtual void ScreenSize(int& width, int& height) const = 0;
    virtual void WindowSize(int& width, int& height) const = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual bool IsMinimised() const = 0;
    virtual void Restore() = 0;
    // The top 100 pixels, where the face, the name and the state are drawn, need painting again.
    virtual void RepaintCaption() = 0;
    // The tray's pop-up menu at the cursor, right-aligned to it; its commands come back to CMainDlg::OnCommand.
    virtual void ShowTrayMenu(const TrayMenu& menu) = 0;
    // The state button's pop-up at the cursor (not aligned); its commands come back to CMainDlg::OnCommand.
    virtual void ShowStateMenu(const TrayMenu& menu) { (void)menu; }
    // The advertisement panel (control 1001) opens this page; nothing where the front end has no panel.
    virtual void NavigateAdvertisement(const std::string& url) { (void)url; }
    // The skinned window itself (template 102), for the skinned-dialog state the core keeps.
    virtual ISkinDialogView& SkinView() = 0;
};

}  // namespace zq
