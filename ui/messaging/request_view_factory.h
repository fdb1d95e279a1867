#pragma once
// The views of the add-friend confirmation, the invitation window and the request-result window.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

namespace zq {

class IRequestViewFactory {
public:
    virtual ~IRequestViewFactory() = default;
};

}  // namespace zq
