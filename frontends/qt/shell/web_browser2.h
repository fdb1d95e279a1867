#pragma once
#include <QWidget>
#include <string>

class QLabel;

namespace zq {

class IShellPort;

// The host of a web page inside a window. With Qt WebEngine at build time the page is shown in place;
// without it the host shows the address as a link on a white panel, and the page opens in the default
// browser when the link is clicked, or at once when the window asked for it (SetOpenOnNavigate: a panel
// the user opened by a command).
class CWebBrowser2 : public QWidget {
    Q_OBJECT
public:
    explicit CWebBrowser2(QWidget* parent = nullptr);

    // Where pages go out to the default browser (none: QDesktopServices).
    void SetShell(IShellPort* shell) { m_shell = shell; }
    void SetOpenOnNavigate(bool on) { m_openOnNavigate = on; }
    void Navigate(const std::string& url);

    const std::string& Url() const { return m_url; }
    // True when pages are shown in place.
    static bool Embedded();
    // The placeholder's link (null with an embedded browser).
    QLabel* Link() const { return m_link; }
    // Opens the current address in the default browser.
    void OpenExternally();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowLink();

    IShellPort* m_shell = nullptr;
    bool m_openOnNavigate = false;
    std::string m_url;
    QWidget* m_page = nullptr;  // the embedded view
    QLabel* m_link = nullptr;
};

}  // namespace zq
