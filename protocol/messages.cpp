#include "protocol/messages.h"

namespace zq {

namespace {

// Every member of every body is on its wire list, once.
template <class... T>
constexpr bool AllListed(MessageTypeList<T...>) {
    return (wire::Listed<T>() && ...);
}
static_assert(AllListed(AllMessageTypes{}), "a body has a member its Fields() leaves out");
static_assert(wire::Listed<FriendListEntry>() && wire::Listed<OfflineLine>());

}  // namespace

}  // namespace zq
