#include "client/main_dlg.h"

#include "config/settings_file.h"
#include "config/texts.h"
#include "protocol/messages.h"
#include "ui/shell/about_dlg.h"
#include "ui/shell/main_links.h"
#include "ui/shell/settings_dlg.h"
#include "ui/shell/shell_view_factory.h"
#include "ui/shell/show_msg_hot_key.h"
#include "platform/registry.h"

namespace zq {

CMainDlg::CMainDlg(const Ports& ports)
    : m_loop(ports.loop),
      m_notices(ports.notices),
      m_window(ports.window),
      m_dialogs(ports.dialogs),
      m_shell(ports.shell),
      m_hotKeys(ports.hotKeys),
      m_sound(ports.sound),
      m_datagrams(ports.datagrams),
      m_skin(kMainTemplate, ports.window.SkinView()),
      m_tray(ports.loop, ports.tray),
      m_udpChannel(ports.datagrams),
      m_hallLink(std::make_unique<CHallIPCHandler>(ports.loop)),
      m_clientSocket(ports.loop, ports.streams, ports.notices),
      m_views(ports.views),
      m_tree(ports.loop, ports.views.friendTree) {
    m_chatWindows.SetViewFactory(ports.views.chat);
    m_lists.SetViews(ports.views.shell);
    m_presence.SetViews(ports.views.shell);
    m_requests.SetViews(ports.views.requests);
    m_lists.SetOwnProfileOpener([this](const ProfileReply& reply) { OpenOwnProfile(reply); });
    RegisterSessionHandlers();
    RegisterHallHandlers();
    m_lists.Register();
    m_requests.Register();
    m_presence.Register();
    m_delivery.Register();
    m_peers.Register();
}

int64_t CMainDlg::WallSeconds() const { return int64_t(CFriendTree::SystemWallClock()); }

void CMainDlg::ShowMainWindow() {
    m_window.ShowNormal();
    m_window.BringToFront();
}

CMainDlg::~CMainDlg() {
    if (!m_destroyed) OnDestroy();
}

void CMainDlg::StartTimer(int id, uint32_t periodMs) {
    m_loop.SetTimer(this, id, periodMs, [this, id] { OnTimer(id); });
}

bool CMainDlg::OnInitDialog() {
    // 1-2. Skinned-dialog flags and the window text.
    m_skin.SetHasMinimiseButton(true);
    m_skin.SetTitleIsPicture(true);
    m_skin.SetFixedSize(false);
    m_window.SetTitle(CoreTexts::WindowTitle());

    // 5. The tray icon: default item of its menu at position 1.
    m_tray.Create(*this, WM_TRAY_NOTIFY, CoreTexts::WindowTitle(), TrayIcon::Resource(TrayStates::kOnline), kTrayId);
    m_tray.SetMenuDefaultItem(1, true);

    // 6. Settings while the user is still unknown (user id 0: the "common" file).
    ReadSettings(m_settings, m_profile.m_userId);
    ApplyProxySettings();

    // 7. The server list: three attempts in a row, then a notice; the client stays up without servers.
    bool loaded = false;
    for (int attempt = 0; attempt < kServerConfigAttempts && !loaded; ++attempt)
        loaded = LoadServerConfig(m_servers, m_settings.m_srvConfigXml);
    if (!loaded) m_notices.ShowNotice(CoreTexts::ConfigLoadFailed());
    // A quit request handled inside the modal notice has torn the window down: nothing more to start.
    if (m_destroyed) return false;

    // 8. The show-message hot key.
    RegisterShowMsgHotKey();

    // 9. The friend tree.
    m_tree.InitTree();

    // 11. Keep the size; right edge at the screen's right edge, centred vertically.
    int screenWidth = 0, screenHeight = 0, width = 0, height = 0;
    m_window.ScreenSize(screenWidth, screenHeight);
    m_window.WindowSize(width, height);
    m_window.MoveTo(screenWidth - width, (screenHeight - height) / 2);

    // 12. The start tick: every channel clock value is measured from here.
    m_startTick = m_loop.NowMs();

    // 13. The hall link.
    // Connected only once the hall comes (the link-up event); a link that cannot open stays silent for good.
    if (!OpenHallLink()) {
        m_hallConnected = 0;
        m_notices.ShowNotice(CoreTexts::HallUnreachable());
        if (m_destroyed) return false;
    }

    // 14-15. The UDP channel and the main window's periodic timers.
    ResetUdpChannel();
    StartTimer(kTimerChannelTick, kChannelTickMs);
    StartTimer(kTimerAdvertisement, kAdvertisementMs);
    StartTimer(kTimerAckCheck, kAckCheckMs);
    return true;
}

void CMainDlg::ResetUdpChannel() {
    // The endpoint discovery closes the probe sockets the channel has not adopted; the channel's restart
    // closes the others.
    m_peers.Reset();
    m_udpServerConnection = 0;
    m_udpChannel.Start(0, ElapsedMs());
}

void CMainDlg::OnClientSocket(SocketHandle handle, int event, int error) {
    // Events of a socket that has since been closed and replaced say nothing about the current one.
    if (handle != m_clientSocket.Handle()) return;
    switch (event) {
        case kFdRead:
            if (m_clientSocket.ReceiveFrame() == CClientSocket::ReceiveResult::kFailed)
                m_notices.ShowMessageBox(CoreTexts::ReceiveFailed());
            break;
        case kFdConnect:
            if (error == 0)
                OnTcpConnected();
            else
                OnTcpConnectFailed();
            break;
        case kFdClose:
            OnTcpConnectionLost();
            break;
        default:
            break;
    }
}

void CMainDlg::OnClientPackage(const ClientPackageRecord& record, std::unique_ptr<CPackage> frame) {
    if (frame && record.connection == &m_clientSocket && record.handle == m_clientSocket.Handle())
        m_dispatcher.Dispatch(*frame, CFrameOrigin::ServerTcp());
    // The frame is freed here in every case.
}

void CMainDlg::OnTrayNotify() {
    if (m_loggedIn)
        OpenNextUnread();
    else
        m_window.ShowNormal();
}

void CMainDlg::OnQuitClient() { m_window.Destroy(); }

void CMainDlg::OnHotKey() { OpenNextUnread(); }

void CMainDlg::OnClose() { m_window.Hide(); }

void CMainDlg::ShowRestored() {
    if (m_window.IsMinimised())
        m_window.Restore();
    else
        m_window.ShowNormal();
}

void CMainDlg::RegisterShowMsgHotKey() {
    m_hotKeyId = zq::RegisterShowMsgHotKey(m_hotKeys, m_settings.m_hotKeyShowMsg, m_settings.m_hotKeyShowMsgModifier,
                                           m_settings.m_hotKeyShowMsgVirtualCode);
}

bool CMainDlg::OnShowRequest() {
    // The client starts with only its tray icon: the first show becomes a hide.
    if (m_hideAtFirstShow) {
        m_hideAtFirstShow = 0;
        m_window.Hide();
        return false;
    }
    return true;
}

void CMainDlg::OnCommand(int id) {
    switch (id) {
        case kCmdStateOnline:
            SetOwnStateCommand(1);
            break;
        case kCmdStateOffline:
            SetOwnStateCommand(0);
            break;
        case kCmdOpen:
            m_window.ShowNormal();
            m_window.BringToFront();
            break;
        case kCmdExit:
            m_window.Destroy();
            break;
        case kCmdSettings:
            OpenSettingsWindow();
            break;
        case kCmdGames: {
            const std::string exe = ReadGameHallExePath();
            if (!exe.empty()) m_shell.StartProgram(exe);  // nothing when the hall is not registered
            break;
        }
        case kCmdInbox:
        case CMainLinks::kCmdRecharge:
        case CMainLinks::kCmdGamesPage:
        case CMainLinks::kCmdCommunity:
        case CMainLinks::kCmdNews:
        case CMainLinks::kCmdMusic:
            m_shell.OpenUrl(CMainLinks::UrlFor(id));  // failures of the shell are not reported
            break;
        case CMainLinks::kCmdGift:
            OpenGiftPage();
            break;
        case kCmdViewHistory:
            if (const CFriendInfo* selected = m_tree.GetSelectedInfo()) m_chatWindows.OpenHistory(selected->m_userId);
            m_window.RepaintCaption();
            break;
        case kCmdStateButton:
            if (const auto menu = FindMenu(kStateMenuId)) {
                for (const MenuItem& popup : *menu)
                    if (popup.text == "STATE_POPUP") m_window.ShowStateMenu(TrayMenu{popup, -1, false});
            }
            break;
        default:
            m_lists.OnCommand(id);  // the friend and blacklist menus; other ids do nothing
            break;
    }
}

std::unique_ptr<CSettingsDlg> CMainDlg::MakeSettingsDlg(ISettingsViews& views) {
    auto dlg = std::make_unique<CSettingsDlg>(views.Dialog(), views.Pages(),
                                              CSettingsDlg::Context{m_settings, m_profile, m_notices, m_shell, m_clock});
    dlg->SetReRegisterHotKeyHook([this] { RegisterShowMsgHotKey(); });
    return dlg;
}

void CMainDlg::OpenSettingsWindow() {
    if (!m_settingsDlg) {
        m_settingsViews = m_views.shell.MakeSettingsViews();
        m_settingsDlg = MakeSettingsDlg(*m_settingsViews);
        m_settingsDlg->SetOwnProfile(m_profile);
        m_settingsViews->Create(*m_settingsDlg);
    }
    // Brings the window forward; a window that was closed shows the current values again.
    m_settingsDlg->Show();
}

void CMainDlg::OpenOwnProfile(const ProfileReply& reply) {
    std::unique_ptr<ISettingsViews> views = m_views.shell.MakeSettingsViews();
    std::unique_ptr<CSettingsDlg> dlg = MakeSettingsDlg(*views);
    dlg->SetOwnProfileReply(reply, m_profile);
    views->Create(*dlg);
    dlg->DoModal();
}

void CMainDlg::OnTreeDoubleClick() {
    const CFriendInfo* selected = m_tree.GetSelectedInfo();
    // The chat windows refuse ids outside the friend group (blacklist entries).
    if (selected) m_chatWindows.OpenChatWindow(selected->m_userId);
}

void CMainDlg::OpenGiftPage() {
    if (!m_webPanels) m_webPanels = std::make_unique<CWebPanels>(m_views.shell);
    m_webPanels->OpenGiftPage(m_profile.m_account, m_profile.m_password, CMainLinks::kGiftFromMainWindow);
}

void CMainDlg::OnAbout() {
    std::unique_ptr<IAboutView> view = m_views.shell.MakeAboutView();
    CAboutDlg(*view).DoModal();
}

void CMainDlg::OnTimer(int id) {
    switch (id) {
        case kTimerChannelTick:
            ChannelTick();
            break;
        case kTimerAdvertisement:
            m_loop.KillTimer(this, kTimerAdvertisement);
            NavigateAdvertisement();
            break;
        case kTimerUdpRetry:
            m_loop.KillTimer(this, kTimerUdpRetry);
            RetryUdpAttempt();
            break;
        case kTimerTcpRetry:
            m_loop.KillTimer(this, kTimerTcpRetry);
            StartAttempt();
            break;
        case kTimerAckCheck:
            CheckPendingMessages();
            break;
        default:
            break;
    }
}

CFrameOrigin CMainDlg::OriginOf(const CUdpConnection& connection) const {
    if (connection.Handle() == m_udpServerConnection) return CFrameOrigin::ServerUdp(connection.Handle());
    return CFrameOrigin::Peer(connection.Handle(), m_peers.UserOf(connection));
}

void CMainDlg::ChannelTick() {
    // A probe answer that fails to decode ends the tick, as a frame's decoding error does.
    if (!m_peers.PollProbes()) return;
    const uint32_t now = ElapsedMs();
    m_udpChannel.SetClock(now);
    CUdpChannel::PollResult news = m_udpChannel.Poll(now);

    // A handler may open or end connections; find each one again by its handle, in the channel or among
    // those that left it in this poll (they live until the end of the tick).
    std::vector<uint32_t> connected, holding;
    for (CUdpConnection* connection : news.connected) connected.push_back(connection->Handle());
    for (CUdpConnection* held : news.holdingData) holding.push_back(held->Handle());
    auto find = [&](uint32_t handle) -> CUdpConnection* {
        if (CUdpConnection* c = m_udpChannel.FindByHandle(handle)) return c;
        for (auto* list : {&news.lost, &news.reset, &news.failed})
            for (auto& c : *list)
                if (c->Handle() == handle) return c.get();
        return nullptr;
    };
    for (uint32_t handle : connected) {
        CUdpConnection* connection = find(handle);
        if (!connection) continue;
        if (handle == m_udpServerConnection)
            OnUdpConnected();
        else
            OnPeerConnected(*connection);
    }
    // Ended connections: handled, then destroyed as their owners go out of scope.
    for (auto* list : {&news.lost, &news.reset, &news.failed}) {
        for (auto& connection : *list) {
            if (connection->Handle() == m_udpServerConnection) OnUdpFailed();
        }
        list->clear();
    }
    for (uint32_t handle : holding) {
        // A handler may end connections; look the connection up again before each frame.
        while (CUdpConnection* connection = m_udpChannel.FindByHandle(handle)) {
            std::unique_ptr<CPackage> frame = connection->NextFrame();
            if (!frame) break;
            // A decoding error ends the tick; what is left is taken at the next one.
            if (m_dispatcher.Dispatch(*frame, OriginOf(*connection)) == DispatchResult::kFailed) return;
        }
    }
}

void CMainDlg::OnDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    // Chat windows (their history saved while the session is whole), then the tray icon and the hot key.
    m_chatWindows.DestroyAll();
    m_peers.Reset();  // its timer 11 and probe sockets
    m_tray.Remove();
    UnregisterShowMsgHotKey(m_hotKeys, m_hotKeyId);
    for (int id : {kTimerChannelTick, kTimerAdvertisement, kTimerUdpRetry, kTimerTcpRetry, kTimerAckCheck})
        m_loop.KillTimer(this, id);
}

}  // namespace zq
