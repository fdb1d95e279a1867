#pragma once
// The views of the add-friend confirmation, the invitation window and the request-result window.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

#include <memory>

#include "ui/messaging/add_friend_dlg.h"
#include "ui/messaging/invite_dlg.h"
#include "ui/messaging/request_result_dlg.h"

namespace zq {

class IRequestViewFactory {
public:
    virtual ~IRequestViewFactory() = default;
    // One view per window; the dialog made on it binds itself to it and owns neither.
    virtual std::unique_ptr<IAddFriendView> MakeAddFriendView() = 0;
    virtual std::unique_ptr<IInviteView> MakeInviteView() = 0;
    virtual std::unique_ptr<IRequestResultView> MakeRequestResultView() = 0;
};

}  // namespace zq
