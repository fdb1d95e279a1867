/*
 * Makes a new window on every call and gives the caller sole ownership through the interface
 * pointer; nothing is cached here, so two calls yield two independent windows.
 */
#include "frontends/qt/messaging/request_views.h"

#include "frontends/qt/messaging/add_friend_view.h"
#include "frontends/qt/messaging/invite_view.h"
#include "frontends/qt/messaging/request_result_view.h"

namespace zq {

std::unique_ptr<IAddFriendView> CQtRequestViews::MakeAddFriendView() { return std::make_unique<CAddFriendView>(); }

std::unique_ptr<IInviteView> CQtRequestViews::MakeInviteView() { return std::make_unique<CInviteView>(); }

std::unique_ptr<IRequestResultView> CQtRequestViews::MakeRequestResultView() {
    return std::make_unique<CRequestResultView>();
}

}  // namespace zq
