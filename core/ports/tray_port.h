#pragma once
#include <string>

namespace zq {

// What the tray shows: a numbered 16×16 icon resource, or a face of the face image list (the unread
// animation of a friend's message shows his face).
struct TrayIcon {
    enum class Kind { kResource, kFace };
    Kind m_kind = Kind::kResource;
    int m_number = 0;

    static constexpr TrayIcon Resource(int id) { return {Kind::kResource, id}; }
    static constexpr TrayIcon Face(int faceIndex) { return {Kind::kFace, faceIndex}; }
    bool operator==(const TrayIcon&) const = default;
};

// The front end's notification-area icon (QSystemTrayIcon in zq, printed lines in zq-text). The state
// logic, animation included, is CSystemTray's: the port only shows what it is told. Clicks come back
// through the core's entry point (CSystemTray::OnTrayNotification with the id given to Add).
class ITrayPort {
public:
    virtual ~ITrayPort() = default;
    // False when the platform has no notification area or refuses the icon: the tray stays disabled.
    virtual bool Add(int id, const TrayIcon& icon, const std::string& gbkTip) = 0;
    // False when the icon cannot be loaded; the shown icon then stays as it was.
    virtual bool ShowIcon(const TrayIcon& icon) = 0;
    virtual void Remove() = 0;
};

}  // namespace zq
