/*
 * Makes a new, still unbound window at each call and hands it over as its interface, so the caller
 * owns it and needs no Qt type.
 */
#include "ui/messaging/qt/request_views.h"

#include "ui/messaging/qt/add_friend_view.h"
#include "ui/messaging/qt/invite_view.h"
#include "ui/messaging/qt/request_result_view.h"

namespace zq {

std::unique_ptr<IAddFriendView> CQtRequestViews::MakeAddFriendView() { return std::make_unique<CAddFriendView>(); }

std::unique_ptr<IInviteView> CQtRequestViews::MakeInviteView() { return std::make_unique<CInviteView>(); }

std::unique_ptr<IRequestResultView> CQtRequestViews::MakeRequestResultView() {
    return std::make_unique<CRequestResultView>();
}

}  // namespace zq
