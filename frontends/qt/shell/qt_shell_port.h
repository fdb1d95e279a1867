#pragma once
#include <string>

#include "core/ports/shell_port.h"

namespace zq {

// The shell's default verb: addresses go to the desktop's browser, programs start detached with no
// arguments and never through a shell. ZQ_NO_SHELL=1 only traces what would open (test runs).
class CQtShellPort : public IShellPort {
public:
    void OpenUrl(const std::string& url) override;
    void StartProgram(const std::string& path) override;

    // Starts `path` as one program with no arguments; false when it could not be started (no such
    // program). The port reports nothing, as the shell's failures are not reported.
    static bool Start(const std::string& path);
};

}  // namespace zq
