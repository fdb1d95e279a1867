#pragma once
// What the buddy areas (lists, requests, presence, delivery, peer discovery) need of the session, over what the
// chat windows need (IChatSession): the main window implements it. Each area is its own class, owned by the main
// window, and reaches the others only through the few calls named in their headers.

#include <cstdint>

#include "core/own_profile.h"
#include "core/package.h"
#include "core/settings.h"
#include "ui/messaging/chat_session.h"

namespace zq {

class ISoundPort;
class IShellPort;
class IMainWindowPort;
class CDispatcher;
class CHallDispatcher;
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

class ISessionServices : public IChatSession {
public:
    ~ISessionServices() override = default;

    // Ports and time (the loop, the notices and the wall time come from IChatSession).
    virtual ISoundPort& Sound() = 0;
    virtual IShellPort& Shell() = 0;
    virtual IMainWindowPort& Window() = 0;
    virtual uint32_t ElapsedMs() const = 0;  // the channel clock: milliseconds since the start tick

    // Session state (the profile, the settings and the tree come from IChatSession).
    virtual bool IsLoggedIn() const = 0;
    virtual CSystemTray& Tray() = 0;
    virtual CUdpChannel& Channel() = 0;
    // The socket port the channel uses (probe sockets are opened on it) and the server the user was given.
    virtual IDatagramSocketPort& Datagrams() = 0;
    virtual const ServerRecord& CurrentServerRecord() const = 0;
    virtual CDispatcher& Dispatcher() = 0;
    virtual CHallDispatcher& HallDispatcher() = 0;

    // The hall's sender (the server's comes from IChatSession): it finishes the frame; the caller keeps it.
    virtual void SendToHall(CPackage& frame) = 0;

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
