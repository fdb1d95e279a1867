#pragma once
#include "ui/shell/friend_tree.h"

namespace zq::test {

// Counts how often the tree asked to be redrawn.
class CRecordingTreeView : public IFriendTreeView {
public:
    int refreshes = 0;
    void Refresh() override { ++refreshes; }
};

}  // namespace zq::test
