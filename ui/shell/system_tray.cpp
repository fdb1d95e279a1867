/*
 * Drives one notification-area icon through a port and animates it with a timer from the event
 * loop. Create decides whether the tray is enabled, and the operations that change the icon check
 * that flag first. The default icon is what StopAnimation returns to, while animation frames are
 * shown without changing it. The Show methods map application states either to a plain icon or,
 * through Signal, to a blinking pair. Mouse notifications go the other way, to the target given to
 * Create.
 */
#include "ui/shell/system_tray.h"

#include <cmath>
#include <utility>

namespace zq {

// Remove uses the loop and the port, so both must outlive the tray.
CSystemTray::~CSystemTray() { Remove(); }

std::string CSystemTray::CutTip(const std::string& gbkTip) {
    size_t end = 0;
    while (end < gbkTip.size()) {
        const auto lead = static_cast<unsigned char>(gbkTip[end]);
        // A GBK lead byte takes its follower with it. After 62 ASCII bytes a double-byte character
        // would end at 64, over the limit of 63, so the cut falls at 62. A lead byte with nothing
        // after it counts as one byte.
        const size_t length = lead >= 0x81 && lead <= 0xFE && end + 1 < gbkTip.size() ? 2 : 1;
        if (end + length > kMaxTipBytes) break;
        end += length;
    }
    return gbkTip.substr(0, end);
}

bool CSystemTray::Create(ITrayTarget& target, uint32_t callbackMessage, const std::string& gbkTip, TrayIcon icon,
                         int id) {
    m_target = &target;
    m_callbackMessage = callbackMessage;
    m_id = id;
    m_tip = CutTip(gbkTip);
    m_enabled = m_port.Add(id, icon, m_tip);
    // After a refused icon the id, tip and target are stored all the same, but m_enabled keeps
    // them from being used.
    if (m_enabled) m_defaultIcon = icon;
    return m_enabled;
}

bool CSystemTray::SetIcon(TrayIcon icon) {
    if (!m_enabled || !m_port.ShowIcon(icon)) return false;
    m_defaultIcon = icon;
    return true;
}

bool CSystemTray::SetIconList(const std::vector<TrayIcon>& icons) {
    if (!m_enabled) return false;
    m_iconList = icons;
    return true;
}

bool CSystemTray::Animate(uint32_t periodMs, int durationSeconds) {
    if (!m_enabled) return false;
    // Stopping first puts the default icon back and ends the old timer. That icon then stays up
    // until the first tick.
    StopAnimation();
    m_currentFrame = 0;
    m_startTime = m_loop.NowMs();
    m_duration = durationSeconds;
    m_loop.SetTimer(this, kAnimationTimer, periodMs, [this] { OnTimer(kAnimationTimer); });
    m_animating = true;
    return true;
}

bool CSystemTray::StepAnimation() {
    if (!m_enabled || m_iconList.empty()) return false;
    // The index advances before the frame is shown, so the first tick after Animate shows frame 1
    // and frame 0 follows after the wrap. Comparing with the current list size also keeps the
    // index in range when a shorter list was set meanwhile.
    if (++m_currentFrame >= int(m_iconList.size())) m_currentFrame = 0;
    return m_port.ShowIcon(m_iconList[size_t(m_currentFrame)]);
}

bool CSystemTray::StopAnimation() {
    if (!m_enabled || !m_animating) return false;
    m_loop.KillTimer(this, kAnimationTimer);
    m_port.ShowIcon(m_defaultIcon);
    m_animating = false;
    return true;
}

bool CSystemTray::Remove() {
    if (!m_enabled) return false;
    // Also the destructor's: the loop must not call back into a tray that is gone.
    m_loop.KillTimer(this, kAnimationTimer);
    m_animating = false;
    m_port.Remove();
    m_enabled = false;  // the icon is gone: nothing left to change
    return true;
}

bool CSystemTray::SetMenuDefaultItem(int item, bool byPosition) {
    if (!m_enabled) return false;
    m_menuDefaultItem = item;
    m_menuDefaultByPosition = byPosition;
    return true;
}

void CSystemTray::OnTimer(int id) {
    if (id != kAnimationTimer) return;
    // Unsigned subtraction gives the right span even when the 32-bit millisecond clock wraps
    // between the two readings.
    const uint32_t elapsedMs = m_loop.NowMs() - m_startTime;
    // Rounds to the nearest second, so a duration of 3 ends at the first tick from 2500 ms on.
    const long elapsedSeconds = std::lround(elapsedMs / 1000.0);
    if (m_duration > 0 && elapsedSeconds >= m_duration)
        StopAnimation();
    else
        StepAnimation();
}

void CSystemTray::OnTrayNotification(int id, TrayMouse event) {
    if (!m_enabled || id != m_id || !m_target) return;
    if (event == TrayMouse::kRightButtonUp) {
        const auto menu = FindMenu(m_id);
        if (!menu) return;
        for (const MenuItem& popup : *menu) {
            // The first entry with this name is used; a menu without one shows nothing.
            if (popup.text != kPopupName) continue;
            m_target->BringToFront();
            m_target->ShowTrayMenu(TrayMenu{popup, m_menuDefaultItem, m_menuDefaultByPosition});
            return;
        }
    } else if (event == TrayMouse::kLeftButtonDown) {
        m_target->ShowRestored();
        m_target->BringToFront();
        m_target->OnTrayMessage(m_callbackMessage);
    }
}

bool CSystemTray::Signal(std::vector<TrayIcon> icons, uint32_t periodMs) {
    if (!m_enabled) return false;
    // Stopping the animation later returns to the online icon.
    SetIcon(TrayStates::kOnline);
    SetIconList(icons);
    return Animate(periodMs, -1);
}

bool CSystemTray::ShowOnline() { return SetIcon(TrayStates::kOnline); }

bool CSystemTray::ShowOfflineByChoice() { return SetIcon(TrayStates::kOfflineByChoice); }

bool CSystemTray::ShowConnecting() {
    return Signal({TrayIcon::Resource(TrayStates::kOnline), TrayIcon::Resource(TrayStates::kConnectingGrey)},
                  TrayStates::kConnectingPeriodMs);
}

bool CSystemTray::ShowLost() {
    // With the timer still running, the next tick would replace the icon set below.
    StopAnimation();
    return SetIcon(TrayStates::kConnectionLost);
}

bool CSystemTray::ShowUnreadFromFriend(int faceIndex) {
    return Signal({TrayIcon::Face(faceIndex), TrayIcon::Resource(TrayStates::kBlank)}, TrayStates::kUnreadPeriodMs);
}

bool CSystemTray::ShowUnreadFromStranger() {
    return Signal({TrayIcon::Resource(TrayStates::kOnline), TrayIcon::Resource(TrayStates::kBlank)},
                  TrayStates::kUnreadPeriodMs);
}

bool CSystemTray::ShowUnreadSystemNotice() {
    return Signal({TrayIcon::Resource(TrayStates::kGiftBox), TrayIcon::Resource(TrayStates::kBlank)},
                  TrayStates::kUnreadPeriodMs);
}

}  // namespace zq
