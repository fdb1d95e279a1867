#pragma once
// Where the main window and its areas get their views: one factory per area of ui/, each made by the front end.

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
