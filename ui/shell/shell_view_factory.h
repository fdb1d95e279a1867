#pragma once
// The views of the system-message windows and the profile windows.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

namespace zq {

class IShellViewFactory {
public:
    virtual ~IShellViewFactory() = default;
};

}  // namespace zq
