#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "ui/shell/skin_dialog.h"

namespace zq {

class CWebPanelDlg;
class IShellViewFactory;

class IWebPanelView : public virtual ISkinDialogView {
public:
    // The view routes its window's events (initialisation, painting, timers, size changes, close) to the dialog.
    virtual void Bind(CWebPanelDlg& dlg) = 0;
    // Makes the window from template 148, modeless and hidden; the view then calls OnInitDialog.
    virtual void Create() = 0;
    // Window timers: the view calls OnTimer(id) every period until it is killed.
    virtual void SetTimer(int id, uint32_t periodMs) = 0;
    virtual void KillTimer(int id) = 0;
    // The browser control 1034 (false before the window exists).
    virtual bool HasBrowser() const = 0;
    virtual void MoveBrowser(const SkinRect& rect) = 0;
    virtual void Navigate(const std::string& url) = 0;
    // Sizes the window without moving it.
    virtual void SetWindowSize(int width, int height) = 0;
    virtual void CenterOnDesktop() = 0;
    virtual void ShowAndActivate() = 0;
    virtual void Invalidate() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
};

// A portal page in a window of its own (template 148: only the browser control 1034), modeless until the
// user closes it. The browser navigates once the window is up (timer 2), and fills the frame's inside.
class CWebPanelDlg : public CSkinDialog {
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kBrowserId = 1034;
    static constexpr int kWidth = 622;
    static constexpr int kHeight = 549;
    static constexpr int kNavigateTimer = 2;
    static constexpr uint32_t kNavigateDelayMs = 1;

    explicit CWebPanelDlg(IWebPanelView& view);

    // Before Open.
    void SetTitle(const std::string& gbk) { m_title = gbk; }
    void SetUrl(const std::string& url) { m_url = url; }
    const std::string& Title() const { return m_title; }
    const std::string& Url() const { return m_url; }
    bool Closed() const { return m_closed; }
    IWebPanelView& DlgView() const { return m_view; }

    // Creates the window, sizes it to 622x549 without moving it, centres it on the desktop and shows it.
    void Open();

    bool OnInitDialog(const ISkinBitmaps& bitmaps) override;
    void OnTimer(int id);
    // After the base's own handling: the browser inside the caption and the frame.
    void OnSize();
    void OnClose();

    // The browser's place in a client rectangle: (3, 27), 6 narrower and 34 lower than the window.
    static SkinRect BrowserRect(const SkinRect& client);
    // The address as it may be shown or printed: the value of a password parameter ("userpwd", "password",
    // "pwd") is replaced by "***".
    static std::string DisplayUrl(const std::string& url);
    // The gift system's title "礼品" (GBK).
    static const std::string& GiftTitle();

private:
    IWebPanelView& m_view;
    std::string m_title;  // GBK
    std::string m_url;
    bool m_closed = false;
};

// The open web panels, each with its own view; any number at a time (opening the gift page twice gives
// two windows). Closed ones are dropped at the next open.
class CWebPanels {
public:
    explicit CWebPanels(IShellViewFactory& views) : m_views(views) {}
    CWebPanels(const CWebPanels&) = delete;
    CWebPanels& operator=(const CWebPanels&) = delete;

    CWebPanelDlg& Open(const std::string& gbkTitle, const std::string& url);
    // The gift system's login page for the user, titled "礼品"; `loginType` as CMainLinks::GiftPageUrl takes it.
    CWebPanelDlg& OpenGiftPage(const std::string& userName, const std::string& password, int loginType);
    // Still open, oldest first.
    std::list<CWebPanelDlg*> Windows() const;

private:
    struct Window {
        std::unique_ptr<IWebPanelView> view;
        std::unique_ptr<CWebPanelDlg> dlg;
    };
    IShellViewFactory& m_views;
    std::list<Window> m_windows;
};

}  // namespace zq
