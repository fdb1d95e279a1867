// The session of the main window: the connection attempt, the login exchange and the reactions to
// connection events.

#include "core/main_dlg.h"
#include "core/texts.h"
#include "platform/local_address.h"
#include "protocol/messages.h"

namespace zq {

void CMainDlg::SendToServer(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    if (m_udpMode == 1) {
        // Dropped when there is no UDP connection to the current server.
        m_udpChannel.SendTo(bytes, frame.Length(), m_currentServer.m_address, m_currentServer.m_port);
    } else {
        m_clientSocket.Send(bytes, frame.Length());
    }
}

void CMainDlg::StartAttempt() {
    m_loggedIn = 0;
    m_connecting = 1;
    TrayShowConnecting();
    if (m_currentServer.m_address[0] == '\0' || m_currentServer.m_port == 0) return;  // no server for this user
    if (m_udpMode == 1) {
        if (++m_attemptCount > kMaxUdpAttempts) {
            m_udpMode = 0;
            m_attemptCount = 0;
            m_clientSocket.Close();
            // A connect that cannot even start (no socket, a name that does not resolve) raises no event: it is
            // a failed connect all the same, or the session would wait for ever. Every later failure arrives
            // once, as the connect-finished event.
            if (!m_clientSocket.Connect(m_currentServer.m_address, uint16_t(m_currentServer.m_port), this))
                OnTcpConnectFailed();
        } else {
            CUdpConnection* connection = m_udpChannel.OpenConnection(m_currentServer.m_address, m_currentServer.m_port);
            m_udpServerConnection = connection ? connection->Handle() : 0;
        }
        return;
    }
    m_udpMode = 1;
    TrayShowLost();
    StartTimer(kTimerTcpRetry, kTcpRetryMs);
}

void CMainDlg::ApplyProxySettings() { m_clientSocket.SetUseProxy(CClientSocket::ReadProxySettings() ? 1 : 0); }

void CMainDlg::SendLoginRequest() {
    LoginRequest request;
    request.m_userId = m_profile.m_userId;
    request.m_hallValue = m_profile.m_hallValue;
    request.m_clientVersion = m_clientVersion;
    request.m_localAddress = LocalHostAddress();
    SendToServer(*request.Encode());
}

void CMainDlg::OnTcpConnected() {
    m_attemptCount = 0;
    if (m_loginSentTcp == m_clientSocket.Handle()) return;
    m_loginSentTcp = m_clientSocket.Handle();
    SendLoginRequest();
}

void CMainDlg::OnTcpConnectFailed() {
    m_udpMode = 1;
    TrayShowLost();
    StartTimer(kTimerTcpRetry, kTcpRetryMs);
}

void CMainDlg::OnTcpConnectionLost() {
    // The loss is shown when the wait ends: the next attempt finds TCP mode and shows icon 242.
    StartTimer(kTimerTcpRetry, kTcpRetryMs);
}

void CMainDlg::OnUdpConnected() {
    TrayShowOnline();
    m_attemptCount = 0;
    // An accept that arrives twice reports the connection twice; it still carries one login.
    if (m_loginSentUdp == m_udpServerConnection) return;
    m_loginSentUdp = m_udpServerConnection;
    SendLoginRequest();
}

void CMainDlg::OnUdpFailed() {
    StartTimer(kTimerUdpRetry, kUdpRetryMs);
    m_connecting = 0;
}

void CMainDlg::RetryUdpAttempt() {
    TrayStopAnimation();
    PendingMessagesNotice notice;
    notice.m_signalling = 0;
    SendToHall(*notice.Encode());
    StartAttempt();
}

void CMainDlg::RegisterSessionHandlers() {
    m_dispatcher.Register(msgcode::kLoginReply, [this](CPackage& frame, const CFrameOrigin&) { OnLoginReply(frame); });
    m_dispatcher.Register(msgcode::kVersionError,
                          [this](CPackage& frame, const CFrameOrigin&) { OnVersionError(frame); });
}

void CMainDlg::OnLoginReply(CPackage& frame) {
    const LoginReply reply = LoginReply::Decode(frame);  // every field is read first
    m_connecting = 0;
    TrayStopAnimation();
    if (reply.m_result != 0) {
        m_loggedIn = 0;
        m_notices.ShowNotice(CoreTexts::LoginRefused());
        return;
    }
    m_loggedIn = 1;
    m_profile.m_listUserId = reply.m_listUserId;
    m_profile.m_account = reply.m_account;
    m_profile.m_nickname = reply.m_nickname;
    m_profile.m_member = reply.m_membership;
    m_profile.m_face = reply.m_faceIndex;
    m_profile.m_friendListVersion = reply.m_friendListVersion;
    m_profile.m_storedValue = reply.m_storedValue;
    m_profile.m_figure = reply.m_figureFlag;
    m_profile.m_memberExpiry = reply.m_memberExpiry;
    m_profile.m_gender = reply.m_gender;
    m_profile.m_text1 = reply.m_storedText1;
    m_profile.m_text2 = reply.m_storedText2;
    m_profile.m_enemyListVersion = reply.m_enemyListVersion;
    m_profile.m_online = 1;
    m_lists.LoadListsAfterLogin();
    m_window.RepaintCaption();
}

void CMainDlg::OnVersionError(CPackage&) {
    m_notices.ShowNotice(CoreTexts::VersionRejected());
    m_window.Destroy();
}

void CMainDlg::SetOwnStateCommand(uint8_t state) {
    if (!m_loggedIn) return;
    SetOwnState message;
    message.m_userId = m_profile.m_userId;
    message.m_state = state;
    SendToServer(*message.Encode());
    m_profile.m_online = state;
    if (state == 1)
        TrayShowOnline();
    else
        TrayShowOfflineByChoice();
    m_window.RepaintCaption();
}

std::string CMainDlg::CaptionText() const {
    if (!m_loggedIn) return CoreTexts::CaptionLoggingIn();
    const std::string& pattern = m_profile.m_online ? CoreTexts::CaptionOnline() : CoreTexts::CaptionOffline();
    std::string text = pattern;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, m_profile.m_nickname);
    return text;
}

}  // namespace zq
