/*
 * Turns the stored hot-key settings into one or two key combinations and registers them under one
 * atom's id. Registering first clears that id, so it can be repeated after the settings change.
 */
#include "ui/shell/show_msg_hot_key.h"

namespace zq {

int HotKeyControlToModifiers(int controlFlags) {
    int modifiers = 0;
    if (controlFlags & kHotKeyControlShift) modifiers |= kHotKeyModShift;
    if (controlFlags & kHotKeyControlCtrl) modifiers |= kHotKeyModControl;
    if (controlFlags & kHotKeyControlAlt) modifiers |= kHotKeyModAlt;
    return modifiers;
}

std::vector<HotKeyCombination> ShowMsgHotKeys(int hotKeyShowMsg, int modifierFlags, int virtualCode) {
    if (hotKeyShowMsg == 0) {
        const int ctrlAlt = kHotKeyModControl | kHotKeyModAlt;
        return {{ctrlAlt, 0x78}, {ctrlAlt, 0x58}};
    }
    const int m = HotKeyControlToModifiers(modifierFlags);
    const int v = virtualCode;
    // Must come before the next test, whose range 0x61..0x7A contains these codes: 0x78 would
    // otherwise also yield 0x58.
    if (v >= 0x70 && v <= 0x79) return {{m, v}};
    // For example, 0x61 gives 0x61 and 0x41, both with the same modifiers.
    if (v >= 0x61 && v <= 0x7A) return {{m, v}, {m, v - 0x20}};
    if (v >= 0x41 && v <= 0x5A) return {{m, v + 0x20}, {m, v}};
    return {{m, v}};
}

uint16_t RegisterShowMsgHotKey(IHotKeyPort& port, int hotKeyShowMsg, int modifierFlags, int virtualCode) {
    const uint16_t id = port.AddAtom(kShowMsgHotKeyAtom);
    UnregisterShowMsgHotKey(port, id);
    for (const HotKeyCombination& c : ShowMsgHotKeys(hotKeyShowMsg, modifierFlags, virtualCode))
        port.Register(id, c.m_modifiers, c.m_virtualKey);
    return id;
}

void UnregisterShowMsgHotKey(IHotKeyPort& port, uint16_t id) {
    port.Unregister(id);
    port.Unregister(id);
}

}  // namespace zq
