#pragma once
#include <QString>

#include "core/ports/shell_port.h"

namespace zq {

// The shell's default verb: addresses go to the desktop's browser, programs start detached with no
// arguments and never through a shell. ZQ_NO_SHELL=1 only traces what would open (test runs).
class CQtShellPort : public IShellPort {
public:
    void OpenUrl(const std::string& url) override;
    void StartProgram(const std::string& path) override;

    // The address as it may be shown or logged: the value of a "userpwd" field becomes "***".
    static QString Redacted(const QString& url);
};

}  // namespace zq
