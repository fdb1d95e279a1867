#pragma once
#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ports/hot_key_port.h"

struct xcb_connection_t;

namespace zq {

// Global hot keys on X11: a passive key grab on the root window per combination, taken with and without
// NumLock and CapsLock so that neither lock changes the key. A combination another client holds (BadAccess)
// is refused without a word. The key presses come back through the native event filter, which must be
// installed on the application. Elsewhere (Wayland, offscreen) every registration is refused.
class CQtHotKeyPort : public IHotKeyPort, public QAbstractNativeEventFilter {
public:
    using PressedFn = std::function<void(uint16_t id)>;

    // `connection`: the X connection to grab on; none takes the application's (none at all off X11).
    explicit CQtHotKeyPort(PressedFn onPressed, xcb_connection_t* connection = nullptr);
    ~CQtHotKeyPort() override;
    CQtHotKeyPort(const CQtHotKeyPort&) = delete;
    CQtHotKeyPort& operator=(const CQtHotKeyPort&) = delete;

    uint16_t AddAtom(const std::string& name) override;
    bool Register(uint16_t id, int modifiers, int virtualKey) override;
    void Unregister(uint16_t id) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X keysym of a Windows virtual-key code (letters as their lower-case keysym, digits, the numeric
    // pad, F1 to F24, the editing and arrow keys); 0 when the key has none.
    static uint32_t VirtualKeyToKeysym(int virtualKey);
    // kHotKeyMod* flags as X modifier masks (Shift, Control, Mod1 for Alt).
    static uint16_t ModifiersToX(int modifiers);
    // Combinations currently grabbed, for the tests.
    size_t GrabCount() const { return m_grabs.size(); }

private:
    struct Grab {
        uint16_t id;
        uint16_t modifiers;  // X mask without the lock bits
        uint8_t keycode;
    };
    void Ungrab(const Grab& grab);
    xcb_connection_t* Connection() const;

    PressedFn m_onPressed;
    xcb_connection_t* m_connection;
    std::map<std::string, uint16_t> m_atoms;
    std::vector<Grab> m_grabs;
};

}  // namespace zq
