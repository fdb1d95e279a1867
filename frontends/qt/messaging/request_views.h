#pragma once
#include "ui/messaging/request_view_factory.h"

namespace zq {

// The Qt windows of the add-friend confirmation, the invitations and the request results. Each window
// belongs to the dialog made on it (through the main window's request area).
class CQtRequestViews : public IRequestViewFactory {
public:
    std::unique_ptr<IAddFriendView> MakeAddFriendView() override;
    std::unique_ptr<IInviteView> MakeInviteView() override;
    std::unique_ptr<IRequestResultView> MakeRequestResultView() override;
};

}  // namespace zq
