#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/event_loop.h"
#include "core/ports/tray_port.h"
#include "ui/shell/resource_catalog.h"

namespace zq {

// The tray's right-click menu as the target shows it: at the cursor, right-aligned to it, its commands
// going to the target's command entry point.
struct TrayMenu {
    MenuItem m_popup;                  // "TRAY_POPUP" of menu `id`; texts UTF-8, as the catalogue keeps every menu
    int m_defaultItem = -1;            // the item shown as default (bold), -1 for none
    bool m_defaultByPosition = false;  // m_defaultItem is a position in m_popup.children, else a command id
};

// The window that receives the tray's commands (the main window).
class ITrayTarget {
public:
    virtual ~ITrayTarget() = default;
    // Restores the window when minimised, otherwise shows it normally.
    virtual void ShowRestored() = 0;
    virtual void BringToFront() = 0;
    // The callback message given to Create, both parameters 0 (CMainDlg::OnTrayNotify for 0x464).
    virtual void OnTrayMessage(uint32_t message) = 0;
    virtual void ShowTrayMenu(const TrayMenu& menu) = 0;
};

// Which mouse event a tray notification reports.
enum class TrayMouse { kLeftButtonDown, kLeftButtonUp, kRightButtonDown, kRightButtonUp, kDoubleClick, kMove };

// The tray icon states of the main window, in one place.
struct TrayStates {
    static constexpr int kOnline = 248;  // the "XP and later" icon (138 before XP)
    static constexpr int kConnectingGrey = 137;
    static constexpr int kOfflineByChoice = 224;
    static constexpr int kConnectionLost = 242;
    static constexpr int kGiftBox = 243;
    static constexpr int kBlank = 195;
    static constexpr uint32_t kConnectingPeriodMs = 500;
    static constexpr uint32_t kUnreadPeriodMs = 250;
};

// The notification-area icon: tip, default icon and the animation that cycles through an icon list.
// Owned by the main window for its whole life; time and timer 4567 come from the event loop, with the
// tray as the timer's owner. Without a notification area (the port refuses the icon) the tray is
// disabled and every operation does nothing and returns false.
class CSystemTray {
public:
    static constexpr int kAnimationTimer = 4567;
    static constexpr size_t kMaxTipBytes = 63;
    static constexpr const char* kPopupName = "TRAY_POPUP";

    CSystemTray(IEventLoop& loop, ITrayPort& port) : m_loop(loop), m_port(port) {}
    ~CSystemTray();
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // Adds the icon with the tip (cut to 63 bytes); on success the icon becomes the default icon. `id`
    // is also the number of the tray menu.
    bool Create(ITrayTarget& target, uint32_t callbackMessage, const std::string& gbkTip, TrayIcon icon, int id);
    // Shows the icon and keeps it as the default; nothing changes when it cannot be loaded.
    bool SetIcon(TrayIcon icon);
    bool SetIcon(int resourceId) { return SetIcon(TrayIcon::Resource(resourceId)); }
    bool SetIconList(const std::vector<TrayIcon>& icons);
    // Restarts from frame 0; durationSeconds -1 (or 0) runs until StopAnimation.
    bool Animate(uint32_t periodMs, int durationSeconds);
    // Shows the next frame of the list (wrapping) without touching the default icon.
    bool StepAnimation();
    // Shows the default icon again; nothing when no animation runs.
    bool StopAnimation();
    bool Remove();
    // Set at initialisation; handed over with every menu request.
    bool SetMenuDefaultItem(int item, bool byPosition);

    void OnTimer(int id);
    // A notification of the icon `id`: left button down brings the target forward, right button up asks
    // it for the tray menu; the rest, and other ids, are ignored.
    void OnTrayNotification(int id, TrayMouse event);

    // The main window's states (each sets the online icon as default before an animation).
    bool ShowOnline();
    bool ShowOfflineByChoice();
    bool ShowConnecting();
    bool ShowLost();
    bool ShowUnreadFromFriend(int faceIndex);
    bool ShowUnreadFromStranger();
    bool ShowUnreadSystemNotice();

    // The tip as the platform keeps it: at most 63 bytes, never half a double-byte character.
    static std::string CutTip(const std::string& gbkTip);

    bool Enabled() const { return m_enabled; }
    bool Animating() const { return m_animating; }
    int Id() const { return m_id; }
    uint32_t CallbackMessage() const { return m_callbackMessage; }
    const std::string& Tip() const { return m_tip; }
    TrayIcon DefaultIcon() const { return m_defaultIcon; }
    const std::vector<TrayIcon>& IconList() const { return m_iconList; }
    int CurrentFrame() const { return m_currentFrame; }
    int DurationSeconds() const { return m_duration; }

private:
    bool Signal(std::vector<TrayIcon> icons, uint32_t periodMs);

    IEventLoop& m_loop;
    ITrayPort& m_port;
    bool m_enabled = false;
    int m_id = 0;
    uint32_t m_callbackMessage = 0;
    std::string m_tip;
    std::vector<TrayIcon> m_iconList;
    int m_currentFrame = 0;
    uint32_t m_startTime = 0;  // the loop's clock at Animate
    int m_duration = -1;
    bool m_animating = false;
    TrayIcon m_defaultIcon;
    ITrayTarget* m_target = nullptr;
    int m_menuDefaultItem = -1;
    bool m_menuDefaultByPosition = false;
};

}  // namespace zq
