/*
 * Turns hot key registrations into passive X key grabs and reports matching presses by id.
 * Registration translates the virtual key to a keysym and then to a keycode, grabs it under four
 * lock states and remembers it in m_grabs; the native event filter compares incoming key presses
 * with that same list and calls the callback. Unregistering, a partly refused registration and
 * destruction all give grabs back through Ungrab, so the list mirrors what the server holds for
 * this port.
 */
#include "frontends/qt/shell/qt_hot_key_port.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "frontends/qt/shell/qt_trace.h"

namespace zq {

namespace {

// Global atoms are numbered from 0xC000 up, as the platform's string atoms are.
constexpr uint16_t kFirstAtom = 0xC000;
// NumLock is Mod2 on every common keymap; CapsLock is Lock.
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr uint16_t kCapsLock = XCB_MOD_MASK_LOCK;
// X matches a passive grab's modifier state exactly, so each lock state needs a grab of its own.
// Control+Alt (0x0C) is grabbed as 0x0C, 0x1C, 0x0E and 0x1E.
constexpr uint16_t kLockVariants[] = {0, kNumLock, kCapsLock, kNumLock | kCapsLock};

// Takes the first screen's root; a setup without screens gives XCB_WINDOW_NONE, which Register
// answers with a refusal.
xcb_window_t RootWindow(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

CQtHotKeyPort::CQtHotKeyPort(PressedFn onPressed, xcb_connection_t* connection)
    : m_onPressed(std::move(onPressed)), m_connection(connection) {}

// Looked up at each call instead of being stored: an explicitly given connection wins, and once
// the application object is gone the result is null, which callers must check.
xcb_connection_t* CQtHotKeyPort::Connection() const {
    if (m_connection) return m_connection;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Ungrab takes a reference into the vector, so the entry is popped only after its grab is
// released.
CQtHotKeyPort::~CQtHotKeyPort() {
    while (!m_grabs.empty()) {
        Ungrab(m_grabs.back());
        m_grabs.pop_back();
    }
}

// The four ranges map by offset: 0x43 (C) gives 0x63, 0x65 (numeric pad 5) gives 0xFFB5, 0x74 (F5)
// gives 0xFFC2. The other keys have no common offset and are listed singly; a result of 0 makes
// Register refuse.
uint32_t CQtHotKeyPort::VirtualKeyToKeysym(int vk) {
    if (vk >= 0x41 && vk <= 0x5A) return uint32_t(0x0061 + (vk - 0x41));  // XK_a..XK_z
    if (vk >= 0x30 && vk <= 0x39) return uint32_t(0x0030 + (vk - 0x30));  // XK_0..XK_9
    if (vk >= 0x60 && vk <= 0x69) return uint32_t(0xFFB0 + (vk - 0x60));  // XK_KP_0..XK_KP_9
    if (vk >= 0x70 && vk <= 0x87) return uint32_t(0xFFBE + (vk - 0x70));  // XK_F1..XK_F24
    switch (vk) {
        case 0x08: return 0xFF08;  // Back: XK_BackSpace
        case 0x09: return 0xFF09;  // Tab
        case 0x0D: return 0xFF0D;  // Return
        case 0x13: return 0xFF13;  // Pause
        case 0x1B: return 0xFF1B;  // Escape
        case 0x20: return 0x0020;  // space
        case 0x21: return 0xFF55;  // Prior (page up)
        case 0x22: return 0xFF56;  // Next (page down)
        case 0x23: return 0xFF57;  // End
        case 0x24: return 0xFF50;  // Home
        case 0x25: return 0xFF51;  // Left
        case 0x26: return 0xFF52;  // Up
        case 0x27: return 0xFF53;  // Right
        case 0x28: return 0xFF54;  // Down
        case 0x2C: return 0xFF61;  // Snapshot: XK_Print
        case 0x2D: return 0xFF63;  // Insert
        case 0x2E: return 0xFFFF;  // Delete
        case 0x6A: return 0xFFAA;  // KP_Multiply
        case 0x6B: return 0xFFAB;  // KP_Add
        case 0x6C: return 0xFFAC;  // KP_Separator
        case 0x6D: return 0xFFAD;  // KP_Subtract
        case 0x6E: return 0xFFAE;  // KP_Decimal
        case 0x6F: return 0xFFAF;  // KP_Divide
        case 0xBA: return 0x003B;  // OEM_1: semicolon
        case 0xBB: return 0x003D;  // OEM_PLUS: equal
        case 0xBC: return 0x002C;  // comma
        case 0xBD: return 0x002D;  // minus
        case 0xBE: return 0x002E;  // period
        case 0xBF: return 0x002F;  // OEM_2: slash
        case 0xC0: return 0x0060;  // OEM_3: grave
        case 0xDB: return 0x005B;  // OEM_4: bracketleft
        case 0xDC: return 0x005C;  // OEM_5: backslash
        case 0xDD: return 0x005D;  // OEM_6: bracketright
        case 0xDE: return 0x0027;  // OEM_7: apostrophe
        default: return 0;
    }
}

// Control with Alt gives 0x04 | 0x08 = 0x0C. Flags other than these three are dropped without
// notice.
uint16_t CQtHotKeyPort::ModifiersToX(int modifiers) {
    uint16_t mask = 0;
    if (modifiers & kHotKeyModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kHotKeyModControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kHotKeyModAlt) mask |= XCB_MOD_MASK_1;
    return mask;
}

// The same name gets the same number again. Entries are never removed, so the map's size yields
// the next unused number: the first name gets 0xC000, the third 0xC002.
uint16_t CQtHotKeyPort::AddAtom(const std::string& name) {
    const auto found = m_atoms.find(name);
    if (found != m_atoms.end()) return found->second;
    const uint16_t atom = uint16_t(kFirstAtom + m_atoms.size());
    m_atoms.emplace(name, atom);
    return atom;
}

bool CQtHotKeyPort::Register(uint16_t id, int modifiers, int virtualKey) {
    // Hands its argument back, so an exit can log the outcome and return it in one statement.
    const auto trace = [&](bool ok) {
        CQtTrace::Line(QStringLiteral("hot key %1 %2 0x%3 %4")
                           .arg(id)
                           .arg(modifiers)
                           .arg(virtualKey, 2, 16, QLatin1Char('0'))
                           .arg(ok ? QStringLiteral("registered") : QStringLiteral("refused")));
        return ok;
    };
    xcb_connection_t* c = Connection();
    const uint32_t keysym = VirtualKeyToKeysym(virtualKey);
    if (!c || keysym == 0) return trace(false);
    const xcb_window_t root = RootWindow(c);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols || root == XCB_WINDOW_NONE) {
        if (symbols) xcb_key_symbols_free(symbols);
        return trace(false);
    }
    // The list is allocated by the library, ends with XCB_NO_SYMBOL and must be freed here. It is
    // empty when no key of the current layout carries the keysym; when several do, the first one
    // is grabbed.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    xcb_key_symbols_free(symbols);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::free(codes);
        return trace(false);
    }
    const uint8_t keycode = codes[0];
    std::free(codes);

    const Grab grab{id, ModifiersToX(modifiers), keycode};
    // The same combination twice would be the caller's own: the platform refuses that too.
    for (const Grab& g : m_grabs)
        if (g.modifiers == grab.modifiers && g.keycode == grab.keycode) return trace(false);
    // Checked requests: a BadAccess (another client holds the combination) comes back here, not as an
    // asynchronous error.
    bool refused = false;
    // Refusals don't end the loop: the remaining variants are still tried, and the cleanup below
    // covers all four at once.
    for (const uint16_t locks : kLockVariants) {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(c, 1, root, uint16_t(grab.modifiers | locks), grab.keycode,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
            std::free(error);
            refused = true;
        }
    }
    // Some variants may have succeeded before or after the refused one. They are released so that
    // a refused hot key leaves nothing grabbed and no entry in m_grabs.
    if (refused) {
        Ungrab(grab);
        return trace(false);
    }
    m_grabs.push_back(grab);
    return trace(true);
}

void CQtHotKeyPort::Ungrab(const Grab& grab) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    const xcb_window_t root = RootWindow(c);
    for (const uint16_t locks : kLockVariants)
        xcb_ungrab_key(c, grab.keycode, root, uint16_t(grab.modifiers | locks));
    // The ungrab requests are unchecked and only sit in the output buffer until something sends
    // them; the flush makes the release take effect now.
    xcb_flush(c);
}

// An id may own several combinations, as Register rejects only repeated combinations. One call
// releases one of them, and an unknown id is ignored.
void CQtHotKeyPort::Unregister(uint16_t id) {
    // The combination added last goes first.
    const auto last = std::find_if(m_grabs.rbegin(), m_grabs.rend(), [&](const Grab& g) { return g.id == id; });
    if (last == m_grabs.rend()) return;
    Ungrab(*last);
    // A reverse iterator's base() points one element past the one it names, so it is advanced
    // first to make base() name the found entry.
    m_grabs.erase(std::next(last).base());
}

bool CQtHotKeyPort::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client with SendEvent; masking it off leaves the
    // plain event type.
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Lock and button bits are dropped to make the state comparable with the stored mask:
    // Control+Alt pressed under NumLock arrives as 0x1C and becomes 0x0C.
    const uint16_t state = press->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    for (const Grab& g : m_grabs) {
        if (g.keycode != press->detail || g.modifiers != state) continue;
        CQtTrace::Line(QStringLiteral("hot key pressed"));
        // The loop is left right after the callback, so a handler that registers or unregisters
        // keys can't upset the iteration. Returning true keeps Qt from processing the press
        // further.
        if (m_onPressed) m_onPressed(g.id);
        return true;
    }
    return false;
}

}  // namespace zq
