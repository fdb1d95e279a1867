#include "frontends/qt/shell/qt_hot_key_port.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/qt/x11/x_session.h"
#include "ui/shell/show_msg_hot_key.h"

namespace zq {
namespace {

TEST(HotKeyMapping, VirtualKeysBecomeKeysyms) {
    const struct {
        int vk;
        uint32_t keysym;
    } cases[] = {
        {0x58, 0x0078},  // X: the letter's lower-case keysym
        {0x41, 0x0061}, {0x5A, 0x007A},
        {0x30, 0x0030}, {0x39, 0x0039},
        {0x70, 0xFFBE}, {0x78, 0xFFC6}, {0x79, 0xFFC7}, {0x87, 0xFFD5},  // F1, F9, F10, F24
        {0x60, 0xFFB0}, {0x62, 0xFFB2}, {0x6F, 0xFFAF},  // the numeric pad (what 0x61..0x6F are)
        {0x20, 0x0020}, {0x24, 0xFF50}, {0x2E, 0xFFFF}, {0xBC, 0x002C},
        {0x07, 0}, {0x00, 0}, {0xFF, 0},  // keys without a keysym
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(CQtHotKeyPort::VirtualKeyToKeysym(c.vk), c.keysym);
    }
    EXPECT_EQ(CQtHotKeyPort::ModifiersToX(kHotKeyModControl | kHotKeyModAlt), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    EXPECT_EQ(CQtHotKeyPort::ModifiersToX(kHotKeyModShift), XCB_MOD_MASK_SHIFT);
    // The default combinations (Ctrl+Alt with 0x78 and X) both have keys.
    for (const HotKeyCombination& c : ShowMsgHotKeys(0, 0, 0)) EXPECT_NE(CQtHotKeyPort::VirtualKeyToKeysym(c.m_virtualKey), 0u);
}

TEST(HotKeyPort, WithoutAnXServerRegistrationsAreRefused) {
    CQtHotKeyPort port([](uint16_t) {});  // the offscreen platform: no X connection
    const uint16_t id = port.AddAtom("#ZQ_1978719");
    EXPECT_EQ(port.AddAtom("#ZQ_1978719"), id);
    EXPECT_NE(port.AddAtom("other"), id);
    EXPECT_FALSE(port.Register(id, kHotKeyModControl | kHotKeyModAlt, 0x58));
    port.Unregister(id);
    EXPECT_EQ(port.GrabCount(), 0u);
}

xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

xcb_keycode_t KeycodeOf(xcb_connection_t* c, uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

// A round trip: every request `c` sent before has been carried out.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// True when `c` could grab the combination (and then lets it go again).
bool CanGrab(xcb_connection_t* c, uint16_t modifiers, xcb_keycode_t key) {
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, Root(c), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
        std::free(error);
        return false;
    }
    xcb_ungrab_key(c, key, Root(c), modifiers);
    xcb_flush(c);
    return true;
}

TEST(HotKeyPortX11, GrabsEachCombinationUnderTheLocksAndTakesItsPresses) {
    gui::CXvfb server;  // a private X server for the grabs
    if (!server.Start(320, 240)) GTEST_SKIP() << "Xvfb is not available: " << server.Error();
    xcb_connection_t* ours = xcb_connect(server.Name().c_str(), nullptr);
    xcb_connection_t* other = xcb_connect(server.Name().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(ours));
    ASSERT_FALSE(xcb_connection_has_error(other));
    const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    const xcb_keycode_t x = KeycodeOf(other, 0x0078), f9 = KeycodeOf(other, 0xFFC6);
    ASSERT_NE(x, 0);
    ASSERT_NE(f9, 0);

    // Another client holds Ctrl+Alt+X: that registration is refused, F9 is taken.
    xcb_grab_key(other, 1, Root(other), ctrlAlt, x, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    Sync(other);
    std::vector<uint16_t> pressed;
    {
        CQtHotKeyPort port([&](uint16_t id) { pressed.push_back(id); }, ours);
        const uint16_t id = RegisterShowMsgHotKey(port, 0, 0, 0);
        EXPECT_EQ(port.GrabCount(), 1u);
        // Held with and without NumLock (Mod2) and CapsLock.
        for (const int locks : {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK), XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK})
            EXPECT_FALSE(CanGrab(other, uint16_t(ctrlAlt | locks), f9)) << locks;
        // The refused combination left the other client's grab alone.
        EXPECT_FALSE(CanGrab(ours, ctrlAlt, x));

        // Presses arrive whatever the locks; other modifiers are another key.
        auto press = [&](xcb_keycode_t key, uint16_t state) {
            xcb_key_press_event_t event{};
            event.response_type = XCB_KEY_PRESS;
            event.detail = key;
            event.state = state;
            return port.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
        };
        EXPECT_TRUE(press(f9, ctrlAlt | XCB_MOD_MASK_2));
        EXPECT_FALSE(press(f9, XCB_MOD_MASK_CONTROL));
        EXPECT_FALSE(press(x, ctrlAlt));
        EXPECT_EQ(pressed, (std::vector<uint16_t>{id}));

        UnregisterShowMsgHotKey(port, id);
        EXPECT_EQ(port.GrabCount(), 0u);
        Sync(ours);
        EXPECT_TRUE(CanGrab(other, ctrlAlt | XCB_MOD_MASK_2, f9));
        // Registered again, the port's end lets the key go.
        EXPECT_TRUE(port.Register(id, kHotKeyModControl | kHotKeyModAlt, 0x78));
    }
    Sync(ours);
    EXPECT_TRUE(CanGrab(other, ctrlAlt, f9));
    xcb_disconnect(other);
    xcb_disconnect(ours);
}

}  // namespace
}  // namespace zq
