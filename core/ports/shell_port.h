#pragma once
#include <string>

namespace zq {

// The shell's default verb: web addresses open in the user's browser, programs start without a shell.
class IShellPort {
public:
    virtual ~IShellPort() = default;
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void StartProgram(const std::string& path) = 0;
};

}  // namespace zq
