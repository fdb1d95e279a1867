#pragma once
#include <cstdint>
#include <vector>

#include "core/ports/hot_key_port.h"

namespace zq {

// The show-message hot key: which key combinations the settings ask for, and their registration under
// one global atom.
struct HotKeyCombination {
    int m_modifiers = 0;  // kHotKeyMod* flags
    int m_virtualKey = 0;
    bool operator==(const HotKeyCombination&) const = default;
};

inline constexpr const char* kShowMsgHotKeyAtom = "#ZQ_1978719";

// Flags of the settings' hot-key control ("HotKeyShowMsgmodifier").
inline constexpr int kHotKeyControlShift = 0x01;
inline constexpr int kHotKeyControlCtrl = 0x02;
inline constexpr int kHotKeyControlAlt = 0x04;

// The hot-key control's flags as the platform's hot-key flags; other bits are dropped.
int HotKeyControlToModifiers(int controlFlags);
// "HotKeyShowMsg" 0: Ctrl+Alt with 0x78 and 0x58 (X). Otherwise the stored key with the stored
// modifiers, a letter under both of its codes (0x41..0x5A and the same key plus 0x20); F1..F10 alone.
std::vector<HotKeyCombination> ShowMsgHotKeys(int hotKeyShowMsg, int modifierFlags, int virtualCode);
// Atom, two unregistrations (one id carries up to two combinations), then the combinations; a
// registration the platform refuses is not reported. Returns the hot-key id.
uint16_t RegisterShowMsgHotKey(IHotKeyPort& port, int hotKeyShowMsg, int modifierFlags, int virtualCode);
// At the main window's end: both combinations of the id.
void UnregisterShowMsgHotKey(IHotKeyPort& port, uint16_t id);

}  // namespace zq
