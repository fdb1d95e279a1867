#include "frontends/qt/shell/client_app.h"

#include <QApplication>
#include <cstdio>

#include "platform/instance_lock.h"
#include "frontends/qt/shell/qt_trace.h"

namespace zq {

int CClientApp::Run(QApplication& app, CQuitSignals& quitSignals, QtViews views) {
    // The socket library needs no start-up here; the owner-drawn menus style every pop-up themselves.
    CInstanceLock lock;
    std::string error;
    switch (lock.Acquire(kInstanceName, error)) {
        case CInstanceLock::Result::kAcquired:
            break;
        case CInstanceLock::Result::kHeldElsewhere:
            std::fprintf(stderr, "zq: another zq is already running for this user (%s)\n", lock.Path().c_str());
            return kExitAlreadyRunning;
        case CInstanceLock::Result::kFailed:
            std::fprintf(stderr, "zq: cannot take the instance lock: %s\n", error.c_str());
            return kExitFailed;
    }

    // The window stays hidden at first and lives behind the tray: closing it must not end the client.
    app.setQuitOnLastWindowClosed(false);
    CQtFrontEnd frontEnd(std::move(views));
    frontEnd.WatchQuitSignals(quitSignals);
    frontEnd.Start([&app] { app.exit(kExitOk); });
    if (frontEnd.Ended()) return kExitOk;
    return app.exec();
}

}  // namespace zq
