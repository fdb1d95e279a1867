#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "core/client_socket.h"
#include "core/hall_event.h"
#include "core/hall_link.h"
#include "core/own_profile.h"
#include "core/ports/datagram_socket_port.h"
#include "core/ports/dialog_port.h"
#include "core/ports/event_loop.h"
#include "core/ports/main_window_port.h"
#include "core/ports/notice_port.h"
#include "core/ports/hot_key_port.h"
#include "core/ports/shell_port.h"
#include "core/ports/sound_port.h"
#include "core/ports/tray_port.h"
#include "core/ports/view_factories.h"
#include "core/session_services.h"
#include "core/ports/stream_socket_port.h"
#include "core/server_config.h"
#include "core/window_messages.h"
#include "core/settings.h"
#include "protocol/dispatcher.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/udp_channel.h"
#include "protocol/delivery.h"
#include "protocol/friend_requests.h"
#include "protocol/list_handlers.h"
#include "protocol/peer_discovery.h"
#include "protocol/presence.h"
#include "ui/messaging/chat_windows.h"
#include "ui/shell/friend_tree.h"
#include "ui/shell/main_links.h"
#include "ui/shell/skin_dialog.h"
#include "ui/shell/system_tray.h"
#include "ui/shell/system_wall_clock.h"
#include "ui/shell/web_panel_dlg.h"

namespace zq {

class CSettingsDlg;
class ISettingsViews;

// Timers of the main window (one per id; re-arming an id restarts it).
enum MainTimer : int {
    kTimerChannelTick = 1,        // 100 ms, periodic: UDP channel tick and endpoint probes
    kTimerAdvertisement = 2,      // 1 ms, once: first navigation of the advertisement browser
    kTimerUdpRetry = 3,           // 2000 ms, once: retry after the UDP server connection failed
    kTimerTcpRetry = 7,           // 5 minutes, once: retry after a TCP failure or loss
    kTimerAckCheck = 8,           // 1000 ms, periodic: acknowledgement check of sent lines
    kTimerEndpointAnnounce = 11,  // 10 s: endpoint announcements (run by the endpoint discovery)
};
inline constexpr uint32_t kChannelTickMs = 100;
inline constexpr uint32_t kAdvertisementMs = 1;
inline constexpr uint32_t kUdpRetryMs = 2000;
inline constexpr uint32_t kTcpRetryMs = 300000;
inline constexpr uint32_t kAckCheckMs = 1000;
inline constexpr uint32_t kEndpointAnnounceMs = 10000;
inline constexpr int kServerConfigAttempts = 3;
inline constexpr int32_t kClientVersion = 2000;
inline constexpr int kMaxUdpAttempts = 2;  // UDP attempts before one over TCP
inline constexpr int kTrayId = 136;      // the tray icon's id, also its menu's resource
inline constexpr int kMainTemplate = 102;  // the main window's dialog template

// Commands of the tray and state menus.
enum MainCommand : int {
    kCmdGames = 32778,
    kCmdInbox = 32779,
    kCmdSettings = 32790,
    kCmdStateOnline = 32780,
    kCmdStateOffline = 32781,
    kCmdOpen = 32782,
    kCmdExit = 32783,
    kCmdViewHistory = 32772,  // friend menu "查看聊天记录"
    kCmdStateButton = 1022,   // the state button: the pop-up "STATE_POPUP" of menu 133
};
inline constexpr int kStateMenuId = 133;

// Exit modes: what happens when the hall closes.
enum ExitMode : int { kExitClose = 0, kExitKeepRunning = 1, kExitAsk = 2, kExitAskOnce = 10 };

// The main window as the core object: it owns the session state and has one entry point per event.
// Front ends translate their events into these calls; the core answers only through the ports.
class CMainDlg : public IClientSocketSink, public ITrayTarget, public ISessionServices {
public:
    struct Ports {
        IEventLoop& loop;
        INoticePort& notices;
        IMainWindowPort& window;
        IStreamSocketPort& streams;
        IDatagramSocketPort& datagrams;
        IDialogPort& dialogs;
        IShellPort& shell;
        ITrayPort& tray;
        IHotKeyPort& hotKeys;
        ISoundPort& sound;
        ViewFactories views;
    };

    explicit CMainDlg(const Ports& ports);
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Runs once, before the window is first shown. False when a quit request inside one of its modal notices
    // destroyed the window: the rest of the start-up is skipped.
    bool OnInitDialog();

    // Entry points, one per event.
    void OnClientSocket(SocketHandle handle, int event, int error) override;                       // 0x401
    void OnClientPackage(const ClientPackageRecord& record, std::unique_ptr<CPackage> frame) override;  // 0x403
    void OnHallEvent(std::unique_ptr<HallEvent> event);                                            // 0x7E9
    void OnTrayNotify();                                                                           // 0x464
    void OnQuitClient();                                                                           // 0x7E8
    void OnTimer(int id);
    void OnHotKey();
    void OnClose();
    void OnDestroy();
    // Menu and button commands (the ids of MainCommand and the link buttons).
    void OnCommand(int id);
    // The front end asks to show the window; false when the request was turned into hiding it (the first one).
    bool OnShowRequest();
    // A left click inside the face rectangle (6, 29)-(40, 63): the settings window, as command 32790.
    static constexpr int kFaceLeft = 6, kFaceTop = 29, kFaceRight = 40, kFaceBottom = 63;
    void OnFaceClick() { OpenSettingsWindow(); }
    // System-menu item 16 "关于 ZQ(&A)...": the about box, modal.
    void OnAbout();
    // A double click on the friend tree (control 1000 or 14001): OpenChatWindow for the selected record;
    // nothing for no selection or a blacklist entry.
    void OnTreeDoubleClick();
    // Button 1007: the gift-system page in a window titled "礼品" (the address carries the account and the
    // password, percent-encoded). Each press opens another window.
    void OpenGiftPage();
    // The open gift pages (none before the first).
    const CWebPanels* WebPanels() const { return m_webPanels.get(); }

    // The two senders every protocol handler uses: each finishes the frame; the caller keeps it.
    void SendToServer(CPackage& frame) override;
    void SendToHall(CPackage& frame) override;
    // A connection attempt: two over UDP, then one over TCP, then a five-minute wait.
    void StartAttempt();
    // The user's state menu items; only while logged in.
    void SetOwnStateCommand(uint8_t state);
    // The caption area's text: "登录中" before the login, else the nickname with its state (GBK).
    std::string CaptionText() const;

    // The tray's side (CSystemTray calls these).
    void ShowRestored() override;
    void BringToFront() override { m_window.BringToFront(); }
    void OnTrayMessage(uint32_t message) override {
        if (message == WM_TRAY_NOTIFY) OnTrayNotify();
    }
    void ShowTrayMenu(const TrayMenu& menu) override { m_window.ShowTrayMenu(menu); }
    // The session's services to the buddy-protocol areas.
    IEventLoop& Loop() override { return m_loop; }
    INoticePort& Notices() override { return m_notices; }
    ISoundPort& Sound() override { return m_sound; }
    IShellPort& Shell() override { return m_shell; }
    IMainWindowPort& Window() override { return m_window; }
    int64_t WallSeconds() const override;
    const OwnProfile& Profile() const override { return m_profile; }
    const Settings& GetSettings() const override { return m_settings; }
    bool IsLoggedIn() const override { return m_loggedIn != 0; }
    CFriendTree& Tree() override { return m_tree; }
    CSystemTray& Tray() override { return m_tray; }
    CUdpChannel& Channel() override { return m_udpChannel; }
    IDatagramSocketPort& Datagrams() override { return m_datagrams; }
    const ServerRecord& CurrentServerRecord() const override { return m_currentServer; }
    CDispatcher& Dispatcher() override { return m_dispatcher; }
    CHallDispatcher& HallDispatcher() override { return m_hallDispatcher; }
    void ShowMainWindow() override;
    void ForceForeground() override;
    CListHandlers& Lists() override { return m_lists; }
    CFriendRequests& Requests() override { return m_requests; }
    CPresence& Presence() override { return m_presence; }
    CDelivery& Delivery() override { return m_delivery; }
    CPeerDiscovery& Peers() override { return m_peers; }
    CChatWindows& ChatWindows() override { return m_chatWindows; }
    const ViewFactories& Views() const { return m_views; }
    // RegisterShowMsgHotKey: at initialisation and after the hot-key settings were saved.
    void RegisterShowMsgHotKey();

    // The settings window of command 32790 and the face click, once it was opened (it is kept, hidden or
    // not, until the client ends); null before.
    CSettingsDlg* SettingsWindow() const { return m_settingsDlg.get(); }

    // Read access for front ends and tests.
    uint8_t OwnOnline() const { return m_profile.m_online; }
    const std::vector<ServerRecord>& Servers() const { return m_servers; }
    const ServerRecord& CurrentServer() const { return m_currentServer; }
    CUdpChannel& UdpChannel() { return m_udpChannel; }
    CClientSocket& ClientSocket() { return m_clientSocket; }
    uint32_t ElapsedMs() const override { return m_loop.NowMs() - m_startTick; }
    bool LoggedIn() const { return m_loggedIn != 0; }
    bool Connecting() const { return m_connecting != 0; }
    bool HallConnected() const { return m_hallConnected != 0; }
    uint8_t UdpMode() const { return m_udpMode; }
    int32_t AttemptCount() const { return m_attemptCount; }
    uint32_t UdpServerConnection() const { return m_udpServerConnection; }
    bool Destroyed() const { return m_destroyed; }
    int32_t ClientVersion() const { return m_clientVersion; }
    bool HideAtFirstShow() const { return m_hideAtFirstShow != 0; }
    uint16_t HotKeyId() const { return m_hotKeyId; }
    bool HasMinimiseButton() const { return m_skin.HasMinimiseButton(); }
    bool TitleIsPicture() const { return m_skin.TitleIsPicture(); }
    bool FixedSize() const { return m_skin.FixedSize(); }
    CSkinDialog& Skin() { return m_skin; }

private:
    void StartTimer(int id, uint32_t periodMs);
    void ChannelTick();
    void ResetUdpChannel();

    // The session (session.cpp).
    void OnTcpConnected();
    void OnTcpConnectFailed();
    void OnTcpConnectionLost();
    void OnUdpConnected();
    void OnUdpFailed();
    void RetryUdpAttempt();
    void SendLoginRequest();
    void OnLoginReply(CPackage& frame);
    void OnVersionError(CPackage& frame);
    void RegisterSessionHandlers();
    // The [proxy] section of "ZQ.ini": read at start-up and whenever the per-user settings are read again.
    void ApplyProxySettings();

    // The hall link (hall_handling.cpp).
    bool OpenHallLink();
    void OnHallHello(CPackage& frame);
    void OnHallClosed();
    void OnHallShowWindow();
    void OnHallForwardText(CPackage& frame);
    void RegisterHallHandlers();

    // Tray signals of the session; the tray presenter carries them out.
    void TrayShowConnecting() { m_tray.ShowConnecting(); }
    void TrayStopAnimation() { m_tray.StopAnimation(); }
    void TrayShowLost() { m_tray.ShowLost(); }
    void TrayShowOnline() { m_tray.SetIcon(TrayStates::kOnline); }
    void TrayShowOfflineByChoice() { m_tray.ShowOfflineByChoice(); }

    void OnPeerConnected(CUdpConnection& connection) { m_peers.OnPeerConnected(connection); }
    void CheckPendingMessages() { m_delivery.CheckPendingMessages(); }
    // The tray click, the hot key and the hall's show request open the oldest unread item.
    void OpenNextUnread() { m_delivery.OpenNextUnread(); }
    void NavigateAdvertisement() { m_window.NavigateAdvertisement(CMainLinks::AdvertUrl()); }
    // Made on first use, then shown again with the current values.
    void OpenSettingsWindow();
    // A ProfileReply for the user himself: a second settings dialog, modal, on the reply's values.
    void OpenOwnProfile(const ProfileReply& reply);
    // The dialog's context and hook on this window's values.
    std::unique_ptr<CSettingsDlg> MakeSettingsDlg(ISettingsViews& views);
    CFrameOrigin OriginOf(const CUdpConnection& connection) const;

    IEventLoop& m_loop;
    INoticePort& m_notices;
    IMainWindowPort& m_window;
    IDialogPort& m_dialogs;
    IShellPort& m_shell;
    IHotKeyPort& m_hotKeys;
    ISoundPort& m_sound;
    IDatagramSocketPort& m_datagrams;

    // The skinned-dialog state (template 102): the skinned base keeps it, not copies of its flags.
    CSkinDialog m_skin;

    OwnProfile m_profile;
    Settings m_settings;  // sound, hot-key and exit settings and the server-configuration URL
    std::vector<ServerRecord> m_servers;
    ServerRecord m_currentServer;
    CSystemTray m_tray;
    CUdpChannel m_udpChannel;
    std::unique_ptr<CHallIPCHandler> m_hallLink;
    uint32_t m_udpServerConnection = 0;  // handle of the UDP connection to the server, 0 = none
    int32_t m_attemptCount = 0;
    uint8_t m_udpMode = 1;
    CClientSocket m_clientSocket;
    int32_t m_hallConnected = 0;
    int32_t m_loggedIn = 0;
    int32_t m_connecting = 0;
    uint16_t m_hotKeyId = 0;
    int32_t m_clientVersion = 0;
    int32_t m_hideAtFirstShow = 1;
    uint32_t m_startTick = 0;

    // One LoginRequest per link: the link it was last sent on (a repeated accept reports a connection again).
    uint32_t m_loginSentUdp = 0;
    SocketHandle m_loginSentTcp = kInvalidSocket;

    CDispatcher m_dispatcher;
    CHallDispatcher m_hallDispatcher;
    ViewFactories m_views;
    // The friend tree owns every record; the areas below hold no records of their own.
    CFriendTree m_tree;
    CChatWindows m_chatWindows;
    CListHandlers m_lists{*this};
    CFriendRequests m_requests{*this};
    CPresence m_presence{*this};
    CDelivery m_delivery{*this};
    CPeerDiscovery m_peers{*this};
    CSystemWallClock m_clock;  // the settings dialog's membership line
    // The gift pages of button 1007, each a window of its own; made on first use.
    std::unique_ptr<CWebPanels> m_webPanels;
    // The views outlive the dialog made on them.
    std::unique_ptr<ISettingsViews> m_settingsViews;
    std::unique_ptr<CSettingsDlg> m_settingsDlg;
    bool m_destroyed = false;
};

}  // namespace zq
