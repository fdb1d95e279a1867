/*
 * Shows web pages in modeless windows and keeps the list of those windows. CWebPanels::Open
 * creates a view and a dialog, sets title and address, and opens the dialog. Creating the window
 * leads to OnInitDialog, which reads the title and starts a timer; its first tick loads the
 * address. Title and address must therefore be set before Open. Closing hides a panel and marks
 * it, and the next CWebPanels::Open destroys it.
 */
#include "ui/shell/web_panel_dlg.h"

#include <algorithm>

#include "platform/gbk_text.h"
#include "ui/shell/main_links.h"
#include "ui/shell/shell_view_factory.h"

namespace zq {

CWebPanelDlg::CWebPanelDlg(IWebPanelView& view) : CSkinDialog(kTemplateId, view), m_view(view) { m_view.Bind(*this); }

const std::string& CWebPanelDlg::GiftTitle() {
    static const std::string gbk = Utf8ToGbk("礼品");
    return gbk;
}

void CWebPanelDlg::Open() {
    m_view.Create();
    m_view.SetWindowSize(kWidth, kHeight);
    m_view.CenterOnDesktop();
    m_view.ShowAndActivate();
}

bool CWebPanelDlg::OnInitDialog(const ISkinBitmaps& bitmaps) {
    SetHasMinimiseButton(true);
    m_view.SetWindowText(m_title);
    CSkinDialog::OnInitDialog(bitmaps);
    // The browser navigates only once the window is fully up.
    m_view.SetTimer(kNavigateTimer, kNavigateDelayMs);
    return true;
}

void CWebPanelDlg::OnTimer(int id) {
    if (id != kNavigateTimer) return;
    // The view's timer repeats until killed, so this makes it fire once and the page is not loaded
    // again on later ticks.
    m_view.KillTimer(kNavigateTimer);
    m_view.Navigate(m_url);
}

SkinRect CWebPanelDlg::BrowserRect(const SkinRect& client) {
    // A client area of 622 by 549 gives (3, 27) to (619, 542), leaving 3 pixels at the right and 7
    // at the bottom.
    return {3, 27, 3 + client.Width() - 6, 27 + client.Height() - 34};
}

void CWebPanelDlg::OnSize() {
    CSkinDialog::OnSize();
    // A size change can arrive before the browser control exists.
    if (!m_view.HasBrowser()) return;
    m_view.MoveBrowser(BrowserRect(m_view.ClientRect()));
    m_view.Invalidate();
}

void CWebPanelDlg::OnClose() {
    m_closed = true;
    // Closing before the first tick cancels the pending navigation.
    m_view.KillTimer(kNavigateTimer);
    m_view.Hide();
}

// Turns "p?username=a&userpwd=b#top" into "p?username=a&userpwd=***#top". Parameters are handled
// one by one between '?' and '#', and everything outside that span is copied unchanged.
std::string CWebPanelDlg::DisplayUrl(const std::string& url) {
    const size_t query = url.find('?');
    if (query == std::string::npos) return url;
    const size_t end = std::min(url.find('#', query), url.size());
    std::string out = url.substr(0, query + 1);
    for (size_t start = query + 1; start <= end;) {
        size_t stop = url.find('&', start);
        if (stop == std::string::npos || stop > end) stop = end;
        const std::string part = url.substr(start, stop - start);
        const size_t eq = part.find('=');
        std::string key = part.substr(0, eq);
        // Lower case is for the comparison alone; the output keeps the key as written.
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (eq != std::string::npos && (key == "userpwd" || key == "password" || key == "pwd"))
            out += part.substr(0, eq + 1) + "***";
        else
            out += part;
        if (stop < end) out += '&';
        start = stop + 1;
    }
    return out + url.substr(end);
}

CWebPanelDlg& CWebPanels::Open(const std::string& gbkTitle, const std::string& url) {
    // Destroys the closed panels, so a reference or pointer to a panel must not be used after a
    // later Open once that panel has closed.
    m_windows.remove_if([](const Window& w) { return w.dlg->Closed(); });
    Window window;
    window.view = m_views.MakeWebPanelView();
    window.dlg = std::make_unique<CWebPanelDlg>(*window.view);
    CWebPanelDlg& dlg = *window.dlg;
    dlg.SetTitle(gbkTitle);
    dlg.SetUrl(url);
    // Moving the Window moves its pointers, not the dialog, so dlg stays valid.
    m_windows.push_back(std::move(window));
    dlg.Open();
    return dlg;
}

CWebPanelDlg& CWebPanels::OpenGiftPage(const std::string& userName, const std::string& password, int loginType) {
    return Open(CWebPanelDlg::GiftTitle(), CMainLinks::GiftPageUrl(userName, password, loginType));
}

std::list<CWebPanelDlg*> CWebPanels::Windows() const {
    std::list<CWebPanelDlg*> windows;
    for (const Window& w : m_windows)
        if (!w.dlg->Closed()) windows.push_back(w.dlg.get());
    return windows;
}

}  // namespace zq
