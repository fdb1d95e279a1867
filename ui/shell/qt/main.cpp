// zq: the Qt desktop client. Started by the game hall (zq-hall --client zq); ZQ_TRACE=1 writes the state
// lines of qt_trace.h to standard error, ZQ_NO_SHELL=1 keeps addresses and programs from being opened.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform/quit_signals.h"
#include "ui/messaging/qt/chat_views.h"
#include "ui/messaging/qt/request_views.h"
#include "ui/shell/qt/client_app.h"
#include "ui/shell/qt/dialog_port.h"
#include "ui/shell/qt/shell_views.h"
#include "ui/shell/qt/skinned_friend_tree.h"
#include "ui/shell/qt/web_browser2.h"

#if defined(__SANITIZE_ADDRESS__)
// Qt's D-Bus helpers (tray and theme look-ups) leave one buffer of libdbus allocated for the process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int main(int argc, char** argv) {
    // The hall logs our standard output and standard error through one pipe: whole lines, in the order written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::puts("usage: zq\n  the buddy-list client; the game hall starts it and hands over the user.\n"
                      "  ZQ_TRACE=1 writes one line per visible state change to standard error.");
            return 0;
        }
    }
    // Before Qt starts any thread, so that the quit signals reach the descriptor only.
    zq::CQuitSignals quitSignals;
    if (quitSignals.Open() < 0) std::fputs("zq: cannot read SIGTERM/SIGINT through a descriptor\n", stderr);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zq"));

    zq::CQtChatViews chatViews;
    zq::CQtRequestViews requestViews;
    zq::CQtShellViews shellViews;
    zq::CQtDialogPort dialogs;
    auto* tree = new zq::CSkinnedFriendTree;  // the main window takes both over
    auto* advert = new zq::CWebBrowser2;

    zq::QtViews views;
    views.treeView = tree;
    views.treeWidget = tree;
    views.bindTree = [tree](zq::CFriendTree* model, zq::CMainDlg* dlg) {
        tree->SetTree(model);
        tree->SetMainDlg(dlg);
    };
    views.chat = &chatViews;
    views.requests = &requestViews;
    views.shell = &shellViews;
    views.dialogs = &dialogs;
    views.advertWidget = advert;
    views.navigateAdvert = [advert](const std::string& url) { advert->Navigate(url); };
    views.attach = [&](zq::CQtFrontEnd* frontEnd) {
        zq::IShellPort* shell = frontEnd ? &frontEnd->ShellPort() : nullptr;
        shellViews.SetShell(shell);
        advert->SetShell(shell);
    };
    return zq::CClientApp::Run(app, quitSignals, std::move(views));
}
