#pragma once
#include <cstdint>
#include <optional>

#include "core/ports/tray_port.h"
#include "ui/shell/system_tray.h"
#include "frontends/text/console_printer.h"

namespace zq::text {

// The tray as lines: still icons, the start and the end of an animation (never its frames), the menu. The
// notification area is always there. The animation's state is the tray presenter's: Attach gives it, and the
// loop reports the presenter's timers (OnTrayTimer), since starting an animation shows no icon.
class CTextTrayPort : public ITrayPort {
public:
    explicit CTextTrayPort(CConsolePrinter& printer) : m_printer(printer) {}

    void Attach(const CSystemTray* tray) { m_tray = tray; }
    // A timer of the tray presenter was set (with its period) or killed (nullopt).
    void OnTrayTimer(int id, std::optional<uint32_t> periodMs);

    bool Add(int id, const TrayIcon& icon, const std::string& gbkTip) override;
    bool ShowIcon(const TrayIcon& icon) override;
    void Remove() override;

private:
    void ShowStill(const TrayIcon& icon);

    CConsolePrinter& m_printer;
    const CSystemTray* m_tray = nullptr;
    bool m_stopping = false;               // an animation is being stopped: the next icon is the still one
    std::optional<TrayIcon> m_lastStill;   // a repeat of the still icon shown last is not printed again
};

}  // namespace zq::text
