#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/client_socket.h"
#include "core/hall_event.h"
#include "core/ports/datagram_socket_port.h"
#include "core/ports/event_loop.h"
#include "core/ports/main_window_port.h"
#include "core/ports/notice_port.h"
#include "core/ports/stream_socket_port.h"
#include "core/server_config.h"
#include "core/window_messages.h"
#include "core/settings.h"
#include "protocol/dispatcher.h"
#include "protocol/hall_dispatcher.h"
#include "protocol/udp_channel.h"

namespace zq {

// Timers of the main window (one per id; re-arming an id restarts it).
enum MainTimer : int {
    kTimerChannelTick = 1,        // 100 ms, periodic: UDP channel tick and endpoint probes
    kTimerAdvertisement = 2,      // 1 ms, once: first navigation of the advertisement browser
    kTimerUdpRetry = 3,           // 2000 ms, once: retry after the UDP server connection failed
    kTimerTcpRetry = 7,           // 5 minutes, once: retry after a TCP failure or loss
    kTimerAckCheck = 8,           // 1000 ms, periodic: acknowledgement check of sent lines
    kTimerEndpointAnnounce = 11,  // 10 s: endpoint announcements
};
inline constexpr uint32_t kChannelTickMs = 100;
inline constexpr uint32_t kAdvertisementMs = 1;
inline constexpr uint32_t kUdpRetryMs = 2000;
inline constexpr uint32_t kTcpRetryMs = 300000;
inline constexpr uint32_t kAckCheckMs = 1000;
inline constexpr uint32_t kEndpointAnnounceMs = 10000;
inline constexpr int kServerConfigAttempts = 3;

// The signed-in user as the hall hands it over and LoginReply completes it.
struct OwnProfile {
    int32_t m_userId = 0;
    int32_t m_hallValue = 0;
    std::string m_account;
    std::string m_nickname;
    int32_t m_member = 0;
    int32_t m_face = 0;
    int32_t m_listUserId = 0;
    int32_t m_friendListVersion = 0;
    int32_t m_storedValue = 0;
    int32_t m_figure = 0;
    int32_t m_memberExpiry = 0;
    int32_t m_gender = 0;
    int32_t m_enemyListVersion = 0;
    uint8_t m_online = 0;
    std::string m_password;  // the hall's password text: kept in memory only, never logged or stored
    std::string m_text1;
    std::string m_text2;
};

// The main window as the core object: it owns the session state and has one entry point per event.
// Front ends translate their events into these calls; the core answers only through the ports.
class CMainDlg : public IClientSocketSink {
public:
    struct Ports {
        IEventLoop& loop;
        INoticePort& notices;
        IMainWindowPort& window;
        IStreamSocketPort& streams;
        IDatagramSocketPort& datagrams;
    };

    explicit CMainDlg(const Ports& ports);
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // Runs once, before the window is first shown.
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

    // Read access for front ends and tests.
    const Settings& GetSettings() const { return m_settings; }
    const OwnProfile& Profile() const { return m_profile; }
    const std::vector<ServerRecord>& Servers() const { return m_servers; }
    const ServerRecord& CurrentServer() const { return m_currentServer; }
    CDispatcher& Dispatcher() { return m_dispatcher; }
    CHallDispatcher& HallDispatcher() { return m_hallDispatcher; }
    CUdpChannel& UdpChannel() { return m_udpChannel; }
    CClientSocket& ClientSocket() { return m_clientSocket; }
    uint32_t ElapsedMs() const { return m_loop.NowMs() - m_startTick; }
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
    bool HasMinimiseButton() const { return m_hasMinimiseButton != 0; }
    bool TitleIsPicture() const { return m_titleIsPicture != 0; }
    bool FixedSize() const { return m_fixedSize != 0; }

private:
    void StartTimer(int id, uint32_t periodMs);
    void ChannelTick();
    void ResetUdpChannel();

    // Steps whose bodies belong to the session, hall, presence, delivery and shell work; wired here.
    bool OpenHallLink() { return true; }
    void OnTcpConnected() {}
    void OnTcpConnectFailed() {}
    void OnTcpConnectionLost() {}
    void OnUdpConnected() {}
    void OnUdpFailed() {}
    void RetryUdpAttempt() {}
    void StartAttempt() {}
    void OnPeerConnected(CUdpConnection&) {}
    void PollProbes() {}
    void AnnounceEndpoints() {}
    void CheckPendingMessages() {}
    void OpenNextUnread() {}
    void NavigateAdvertisement() {}
    CFrameOrigin OriginOf(const CUdpConnection& connection) const;

    IEventLoop& m_loop;
    INoticePort& m_notices;
    IMainWindowPort& m_window;

    // Skinned-dialog state, set at initialisation.
    int32_t m_hasMinimiseButton = 0;
    int32_t m_titleIsPicture = 0;
    int32_t m_fixedSize = 1;

    OwnProfile m_profile;
    Settings m_settings;  // sound, hot-key and exit settings and the server-configuration URL
    std::vector<ServerRecord> m_servers;
    ServerRecord m_currentServer;
    CUdpChannel m_udpChannel;
    uint32_t m_udpServerConnection = 0;  // handle of the UDP connection to the server, 0 = none
    std::vector<DatagramSocket> m_probeSockets;
    std::map<int32_t, std::pair<std::string, int>> m_peerEndpoints;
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

    CDispatcher m_dispatcher;
    CHallDispatcher m_hallDispatcher;
    bool m_destroyed = false;
};

}  // namespace zq
