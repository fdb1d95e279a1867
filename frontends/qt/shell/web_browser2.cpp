#include "frontends/qt/shell/web_browser2.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include "core/ports/shell_port.h"
#include "ui/shell/profile_card.h"
#include "frontends/qt/shell/qt_skin_canvas.h"
#include "frontends/qt/shell/skin_control_colours.h"
#include "frontends/qt/shell/template_controls.h"
#include "ui/shell/web_panel_dlg.h"

#ifdef ZQ_HAVE_WEBENGINE
#include <unistd.h>

#include <QWebEngineView>
#endif

namespace zq {

CWebBrowser2::CWebBrowser2(QWidget* parent) : QWidget(parent) {
#ifdef ZQ_HAVE_WEBENGINE
    // The engine's sandbox refuses to start for root; everyone else keeps it.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto* view = new QWebEngineView(this);
    view->setGeometry(rect());
    m_page = view;
#else
    m_link = new QLabel(this);
    m_link->setFont(CTemplateControls::ControlFont());
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_link->setOpenExternalLinks(false);
    // The link names the page only; the address with its values goes to the browser.
    connect(m_link, &QLabel::linkActivated, this, [this](const QString&) { OpenExternally(); });
    CSkinControlColouring::Apply(m_link, kSkinBlack);
#endif
}

bool CWebBrowser2::Embedded() {
#ifdef ZQ_HAVE_WEBENGINE
    return true;
#else
    return false;
#endif
}

void CWebBrowser2::Navigate(const std::string& url) {
    m_url = url;
#ifdef ZQ_HAVE_WEBENGINE
    static_cast<QWebEngineView*>(m_page)->setUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
#else
    ShowLink();
    if (m_openOnNavigate && !url.empty()) OpenExternally();
#endif
}

void CWebBrowser2::ShowLink() {
    if (!m_link) return;
    // Shown with a password masked: the placeholder is on the screen for anyone to read. An address wider
    // than the panel (the main window's small one) loses its middle; the tool tip has it whole.
    const QString shown = QString::fromStdString(CWebPanelDlg::DisplayUrl(m_url));
    const QString fitted = m_link->fontMetrics().elidedText(shown, Qt::ElideMiddle, qMax(0, m_link->width()));
    m_link->setText(m_url.empty() ? QString() : QString("<a href=\"#open\">%1</a>").arg(fitted.toHtmlEscaped()));
    m_link->setToolTip(shown);
}

void CWebBrowser2::OpenExternally() {
    if (m_url.empty()) return;
    if (m_shell)
        m_shell->OpenUrl(m_url);
    else
        QDesktopServices::openUrl(QUrl(QString::fromStdString(m_url), QUrl::TolerantMode));
}

void CWebBrowser2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page) m_page->setGeometry(rect());
    if (m_link) {
        m_link->setGeometry(rect().adjusted(4, 4, -4, -4));
        ShowLink();
    }
}

void CWebBrowser2::paintEvent(QPaintEvent*) {
    if (m_page) return;
    QPainter painter(this);
    CQtSkinCanvas canvas(painter);
    canvas.FillRect({0, 0, width(), height()}, kSkinWhite);
    CProfileCard::DrawPanelFrame(canvas, 0, 0, width(), height());
}

}  // namespace zq
