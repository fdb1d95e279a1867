#pragma once
#include <cstdint>
#include <string>

namespace zq {

// Modifier flags of a global hot key, valued as the platform's hot-key flags.
inline constexpr int kHotKeyModAlt = 0x0001;
inline constexpr int kHotKeyModControl = 0x0002;
inline constexpr int kHotKeyModShift = 0x0004;

// Global hot keys: an X11 key grab in zq, nothing where the platform has none. A pressed hot key
// comes back through the core's hot-key entry point (CMainDlg::OnHotKey).
class IHotKeyPort {
public:
    virtual ~IHotKeyPort() = default;
    // The global atom named `name` (the same value for the same name while it is held): the hot-key id.
    virtual uint16_t AddAtom(const std::string& name) = 0;
    // Adds one key combination to `id` (an id can carry several); false when the combination is taken
    // or hot keys are unavailable. `virtualKey` is a Windows virtual-key code.
    virtual bool Register(uint16_t id, int modifiers, int virtualKey) = 0;
    // Drops one combination of `id`; nothing when none is left.
    virtual void Unregister(uint16_t id) = 0;
};

}  // namespace zq
