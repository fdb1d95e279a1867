#pragma once
// What the buddy-protocol areas (lists, requests, presence, delivery, peer discovery) and the messaging
// windows need of the session: the main window implements it. Each area is its own class, owned by the main
// window, and reaches the others only through the few calls named in their headers.

#include <cstdint>
#include <string>

#include "core/own_profile.h"
#include "core/package.h"
#include "core/settings.h"

namespace zq {

class IEventLoop;
class INoticePort;
class ISoundPort;
class IShellPort;
class IMainWindowPort;
class CDispatcher;
class CHallDispatcher;
class CFriendTree;
class CSystemTray;
class CUdpChannel;
class CListHandlers;
class CFriendRequests;
class CPresence;
class CDelivery;
class CPeerDiscovery;
class CChatWindows;
class IDatagramSocketPort;
struct ServerRecord;

class ISessionServices {
public:
    virtual ~ISessionServices() = default;

    // Ports and time.
    virtual IEventLoop& Loop() = 0;
    virtual INoticePort& Notices() = 0;
    virtual ISoundPort& Sound() = 0;
    virtual IShellPort& Shell() = 0;
    virtual IMainWindowPort& Window() = 0;
    virtual int64_t WallSeconds() const = 0;  // seconds since 1970
    virtual uint32_t ElapsedMs() const = 0;   // the channel clock: milliseconds since the start tick

    // Session state.
    virtual const OwnProfile& Profile() const = 0;
    virtual const Settings& GetSettings() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual CFriendTree& Tree() = 0;
    virtual CSystemTray& Tray() = 0;
    virtual CUdpChannel& Channel() = 0;
    // The socket port the channel uses (probe sockets are opened on it) and the server the user was given.
    virtual IDatagramSocketPort& Datagrams() = 0;
    virtual const ServerRecord& CurrentServerRecord() const = 0;
    virtual CDispatcher& Dispatcher() = 0;
    virtual CHallDispatcher& HallDispatcher() = 0;

    // The two senders: each finishes the frame; the caller keeps it.
    virtual void SendToServer(CPackage& frame) = 0;
    virtual void SendToHall(CPackage& frame) = 0;
    // A chat line the user typed, handed to delivery (the chat windows sit below it and reach it only here).
    virtual void SendInstantMessage(int32_t friendId, const std::string& text, int32_t red, int32_t green,
                                    int32_t blue, int32_t height) = 0;

    // The main window: show it normally and bring it to the front; ForceForeground of the hall link.
    virtual void ShowMainWindow() = 0;
    virtual void ForceForeground() = 0;

    // The other areas.
    virtual CListHandlers& Lists() = 0;
    virtual CFriendRequests& Requests() = 0;
    virtual CPresence& Presence() = 0;
    virtual CDelivery& Delivery() = 0;
    virtual CPeerDiscovery& Peers() = 0;
    virtual CChatWindows& ChatWindows() = 0;
};

}  // namespace zq
