#pragma once
// Where the core's windows get their views: one factory per area, each made by the front end.

namespace zq {

class IFriendTreeView;
class IChatViewFactory;
class IRequestViewFactory;
class IShellViewFactory;

struct ViewFactories {
    IFriendTreeView& friendTree;
    IChatViewFactory& chat;
    IRequestViewFactory& requests;
    IShellViewFactory& shell;
};

}  // namespace zq
