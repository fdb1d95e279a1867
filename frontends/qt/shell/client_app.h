#pragma once
#include "frontends/qt/shell/qt_front_end.h"

class QApplication;

namespace zq {

class CQuitSignals;

// The client's start-up on Qt: the single-instance lock "ZQ" (a second client of the same user refuses to
// start), then the main window's run until it is destroyed. The quit signals were opened before Qt started
// its threads.
class CClientApp {
public:
    static constexpr const char* kInstanceName = "ZQ";
    enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitAlreadyRunning = 3 };

    // The exit code of the process.
    static int Run(QApplication& app, CQuitSignals& quitSignals, QtViews views);
};

}  // namespace zq
