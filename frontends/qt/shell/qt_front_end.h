#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "client/main_dlg.h"
#include "platform/bsd_stream_socket.h"
#include "platform/quit_signals.h"
#include "frontends/qt/shell/main_window_view.h"
#include "frontends/qt/shell/qt_event_loop.h"
#include "frontends/qt/shell/qt_hot_key_port.h"
#include "frontends/qt/shell/qt_notice_port.h"
#include "frontends/qt/shell/qt_shell_port.h"
#include "frontends/qt/shell/qt_sound_port.h"
#include "frontends/qt/shell/qt_tray_port.h"
#include "frontends/qt/shell/trace_views.h"

namespace zq {

class CQtFrontEnd;

// The views of the areas, as the front end's caller makes them: the tree's view and widget, the factories of
// the chat, request and shell windows, the exit-choice dialog, the advertisement panel. Owned by whoever made
// it; it outlives the front end's core object.
struct QtViews {
    IFriendTreeView* treeView = nullptr;
    QWidget* treeWidget = nullptr;  // given to the main window (parented there)
    std::function<void(CFriendTree*, CMainDlg*)> bindTree;  // the tree's view learns its model and core
    IChatViewFactory* chat = nullptr;
    IRequestViewFactory* requests = nullptr;
    IShellViewFactory* shell = nullptr;
    IDialogPort* dialogs = nullptr;
    QWidget* advertWidget = nullptr;
    std::function<void(const std::string&)> navigateAdvert;
    // Views that need the front end's core and ports once they exist; called with null at the end.
    std::function<void(CQtFrontEnd*)> attach;
};

// zq: the core on the Qt event loop with the Qt ports and views. Owns every part; the core object is made
// last and goes first. Quit signals (SIGTERM, SIGINT) arrive through a descriptor as the quit request.
class CQtFrontEnd : public QObject {
    Q_OBJECT
public:
    explicit CQtFrontEnd(QtViews views);
    ~CQtFrontEnd() override;

    // Makes the core and the window, runs the initialisation and the first show (turned into hiding it).
    // The loop runs outside (QApplication::exec); `onEnded` runs once the window was destroyed and torn down.
    void Start(std::function<void()> onEnded);
    // Quit signals opened (blocked) before any thread started: each one becomes the quit request.
    void WatchQuitSignals(CQuitSignals& quitSignals);

    CMainDlg* Dlg() const { return m_dlg.get(); }
    CMainWindowView& Window() { return m_window; }
    CQtEventLoop& Loop() { return m_loop; }
    CQtTrayPort& TrayPort() { return m_tray; }
    CQtHotKeyPort& HotKeys() { return m_hotKeys; }
    CQtShellPort& ShellPort() { return m_shell; }
    bool Ended() const { return m_ended; }

private:
    QtViews m_views;
    CQtEventLoop m_loop;
    CQuitSignals* m_signals = nullptr;
    CQtNoticePort m_notices;
    CMainWindowView m_window;
    CBsdStreamSocket m_streams;
    CQtShellPort m_shell;
    CQtTrayPort m_tray;
    CQtHotKeyPort m_hotKeys;
    CQtSoundPort m_sound;
    std::unique_ptr<CTraceTreeView> m_treeTrace;
    std::unique_ptr<CTraceChatViews> m_chatTrace;
    std::unique_ptr<CMainDlg> m_dlg;
    std::function<void()> m_onEnded;
    bool m_ended = false;
};

}  // namespace zq
