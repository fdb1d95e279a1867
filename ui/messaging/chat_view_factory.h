#pragma once
// The chat windows' and the history viewer's views, made by the front end when a window is first needed.
// The front end implements it (zq-text prints, the Qt views draw); tests record.

#include <cstdint>

namespace zq {

class IChatView;
class IHistoryView;

class IChatViewFactory {
public:
    virtual ~IChatViewFactory() = default;
    // The factory owns the views it makes; each lives until the factory ends.
    virtual IChatView& MakeChatView(int32_t friendId) = 0;
    virtual IHistoryView& MakeHistoryView(int32_t friendId) = 0;
};

}  // namespace zq
