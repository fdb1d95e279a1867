// The main window's side of the hall link: opening it, the hall's messages, the hall going away.

#include "client/main_dlg.h"
#include "config/settings_file.h"
#include "config/texts.h"
#include "config/user_paths.h"
#include "platform/ini_file.h"
#include "protocol/messages.h"

namespace zq {

bool CMainDlg::OpenHallLink() {
    m_hallLink->SetOwner([this](std::unique_ptr<HallEvent> event) { OnHallEvent(std::move(event)); });
    return m_hallLink->Open();
}

void CMainDlg::SendToHall(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    // Sent whether or not the hall is connected; the result is not examined.
    m_hallLink->SendData(bytes, frame.Length());
}

void CMainDlg::OnHallEvent(std::unique_ptr<HallEvent> event) {
    if (!event) return;
    switch (event->m_kind) {
        case HallEvent::Kind::kOpen:
            m_hallConnected = 1;
            SendToHall(*HallHelloFromClient{}.Encode());
            break;
        case HallEvent::Kind::kClose:
            if (m_hallConnected) OnHallClosed();
            break;
        case HallEvent::Kind::kData:
            // The delivered size bounds the frame: a length field beyond it is dropped.
            if (auto frame = CPackage::FromBytes(event->m_data.data(), event->m_data.size()))
                m_hallDispatcher.Dispatch(*frame);
            break;
    }
    // The record and its data are freed here.
}

void CMainDlg::RegisterHallHandlers() {
    m_hallDispatcher.Register(msgcode::kHallHello, [this](CPackage& frame) { OnHallHello(frame); });
    m_hallDispatcher.Register(msgcode::kHallExit, [this](CPackage&) { OnHallClosed(); });
    m_hallDispatcher.Register(msgcode::kHallShowWindow, [this](CPackage&) { OnHallShowWindow(); });
    m_hallDispatcher.Register(msgcode::kHallForwardText, [this](CPackage& frame) { OnHallForwardText(frame); });
}

void CMainDlg::OnHallHello(CPackage& frame) {
    const HallHelloFromHall hello = HallHelloFromHall::Decode(frame);
    m_profile.m_userId = hello.m_userId;
    m_profile.m_hallValue = hello.m_hallValue;
    m_profile.m_password = hello.m_password;
    SelectServer(m_servers, m_profile.m_userId, m_currentServer);
    m_clientVersion = kClientVersion;
    ReadSettings(m_settings, m_profile.m_userId);
    ApplyProxySettings();
    StartAttempt();
}

void CMainDlg::OnHallClosed() {
    m_hallConnected = 0;
    switch (m_settings.m_exitMode) {
        case kExitClose:
            m_window.Destroy();
            return;
        case kExitAskOnce: {
            int choice = kExitKeepRunning;
            const bool accepted = m_dialogs.RunExitChoice(choice);
            m_settings.m_exitMode = choice;
            WriteProfileInt(SettingPath(m_profile.m_userId), kSettingSection, "ExitMode", choice);
            if (accepted) m_window.Destroy();
            return;
        }
        case kExitAsk:
            if (m_notices.Confirm(CoreTexts::CloseClientQuestion()) == 1) m_window.Destroy();
            return;
        default:
            return;  // keep running
    }
}

void CMainDlg::ForceForeground() {
    m_window.BringToFront();
    if (m_window.IsMinimised())
        m_window.Restore();
    else
        m_window.ShowNormal();
}

void CMainDlg::OnHallShowWindow() {
    if (m_window.IsMinimised())
        m_window.Restore();
    else
        m_window.ShowNormal();
    ForceForeground();
    OpenNextUnread();
}

void CMainDlg::OnHallForwardText(CPackage& frame) {
    const HallForwardText forwarded = HallForwardText::Decode(frame);
    SendToServer(*HallText{forwarded.m_text}.Encode());
}

}  // namespace zq
