#pragma once
// What the chat windows need of the session: a port this floor owns. ISessionServices (buddy/) extends it and
// the main window implements it, so the windows reach delivery without knowing it.

#include <cstdint>
#include <string>

#include "core/own_profile.h"
#include "core/package.h"
#include "core/settings.h"

namespace zq {

class IEventLoop;
class INoticePort;
class CFriendTree;

class IChatSession {
public:
    virtual ~IChatSession() = default;

    virtual IEventLoop& Loop() = 0;
    virtual INoticePort& Notices() = 0;
    virtual int64_t WallSeconds() const = 0;  // seconds since 1970
    virtual const OwnProfile& Profile() const = 0;
    virtual const Settings& GetSettings() const = 0;
    virtual CFriendTree& Tree() = 0;
    // The server's sender: it finishes the frame; the caller keeps it.
    virtual void SendToServer(CPackage& frame) = 0;
    // A chat line the user typed, handed to delivery.
    virtual void SendInstantMessage(int32_t friendId, const std::string& text, int32_t red, int32_t green, int32_t blue,
                                    int32_t height) = 0;
};

}  // namespace zq
