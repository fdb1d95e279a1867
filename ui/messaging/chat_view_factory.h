#pragma once
// The chat windows' and the history viewer's views, made by the front end when a window is first needed.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

namespace zq {

class IChatViewFactory {
public:
    virtual ~IChatViewFactory() = default;
};

}  // namespace zq
