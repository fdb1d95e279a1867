#include "frontends/text/text_tray_port.h"

namespace zq::text {

void CTextTrayPort::OnTrayTimer(int id, std::optional<uint32_t> periodMs) {
    if (!m_tray || id != CSystemTray::kAnimationTimer) return;
    if (periodMs) {
        m_lastStill.reset();  // after the animation even the same still icon is news
        m_printer.TrayAnimate(m_tray->IconList(), *periodMs);
    } else if (m_tray->Animating()) {
        m_stopping = true;
        m_printer.TrayStop();
    }
}

bool CTextTrayPort::Add(int, const TrayIcon& icon, const std::string& gbkTip) {
    m_printer.TrayTip(gbkTip);
    ShowStill(icon);
    return true;
}

bool CTextTrayPort::ShowIcon(const TrayIcon& icon) {
    // While an animation runs, an icon is one of its frames (or a new default that the next frame covers).
    if (m_tray && m_tray->Animating() && !m_stopping) return true;
    m_stopping = false;
    ShowStill(icon);
    return true;
}

void CTextTrayPort::ShowStill(const TrayIcon& icon) {
    if (m_lastStill && *m_lastStill == icon) return;
    m_lastStill = icon;
    m_printer.TrayIconShown(icon);
}

void CTextTrayPort::Remove() {
    m_stopping = false;
    m_lastStill.reset();
    m_printer.TrayRemoved();
}

}  // namespace zq::text
