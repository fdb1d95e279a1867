#include "frontends/qt/shell/qt_front_end.h"

#include <QCoreApplication>

#include "platform/bsd_datagram_socket.h"

namespace zq {

CQtFrontEnd::CQtFrontEnd(QtViews views)
    : m_views(std::move(views)),
      m_streams(m_loop),
      m_hotKeys([this](uint16_t) {
          if (m_dlg && !m_ended) m_dlg->OnHotKey();
      }) {
    QCoreApplication::instance()->installNativeEventFilter(&m_hotKeys);
}

CQtFrontEnd::~CQtFrontEnd() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(&m_hotKeys);
    if (m_signals && m_signals->Fd() >= 0) m_loop.UnwatchFd(m_signals->Fd());
    m_tray.Attach(nullptr);
    if (m_views.bindTree) m_views.bindTree(nullptr, nullptr);
    if (m_views.attach) m_views.attach(nullptr);
    m_window.Attach(nullptr);
    m_dlg.reset();  // releases the hall link and closes the server connection
}

void CQtFrontEnd::WatchQuitSignals(CQuitSignals& quitSignals) {
    if (quitSignals.Fd() < 0) return;
    m_signals = &quitSignals;
    m_loop.WatchFd(quitSignals.Fd(), true, false, [this](bool readable, bool) {
        if (!readable || !m_signals->Take()) return;
        if (m_dlg && !m_ended)
            m_dlg->OnQuitClient();
        else if (m_onEnded && !m_ended)
            m_onEnded();  // before the core exists there is nothing to tear down
    });
}

void CQtFrontEnd::Start(std::function<void()> onEnded) {
    m_onEnded = std::move(onEnded);
    m_treeTrace = std::make_unique<CTraceTreeView>(*m_views.treeView);
    m_chatTrace = std::make_unique<CTraceChatViews>(*m_views.chat);
    const CMainDlg::Ports ports{m_loop,
                                m_notices,
                                m_window,
                                m_streams,
                                CBsdDatagramSocketPort::Instance(),
                                *m_views.dialogs,
                                m_shell,
                                m_tray,
                                m_hotKeys,
                                m_sound,
                                {*m_treeTrace, *m_chatTrace, *m_views.requests, *m_views.shell}};
    m_dlg = std::make_unique<CMainDlg>(ports);
    m_treeTrace->SetTree(&m_dlg->Tree());
    if (m_views.bindTree) m_views.bindTree(&m_dlg->Tree(), m_dlg.get());
    if (m_views.attach) m_views.attach(this);
    m_tray.Attach(&m_dlg->Tray());
    m_window.Attach(m_dlg.get());
    m_window.SetTreeWidget(m_views.treeWidget);
    m_window.SetAdvertWidget(m_views.advertWidget, m_views.navigateAdvert);
    // Posted: the window may be destroyed from inside a handler of the core, which must finish first.
    m_window.SetOnDestroy([this] {
        m_loop.Post([this] {
            if (m_ended) return;
            m_ended = true;
            m_dlg->OnDestroy();
            if (m_onEnded) m_onEnded();
        });
    });

    // The core sets the skinned-dialog flags, then the skinned base initialises with them.
    if (!m_dlg->OnInitDialog() && m_dlg->Destroyed()) return;
    m_window.InitDialog();
    m_window.RepaintCaption();
    // The window's first show, which the core turns into hiding it.
    if (m_dlg->OnShowRequest()) m_window.ShowNormal();
}

}  // namespace zq
