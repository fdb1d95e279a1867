/*
 * Checks how the stored show-message hot key becomes platform registrations. The control's flags
 * are translated to platform modifiers, ShowMsgHotKeys turns choice, flags and key into one or two
 * combinations, and RegisterShowMsgHotKey registers them under one atom after removing the old
 * ones. The recording port notes the order of its calls and can refuse chosen combinations.
 */
#include "ui/shell/show_msg_hot_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_shell_ports.h"

namespace zq {
namespace {

using test::CRecordingHotKeys;
using Keys = std::vector<HotKeyCombination>;

constexpr int kCtrlAlt = kHotKeyModControl | kHotKeyModAlt;

TEST(ShowMsgHotKey, ControlFlagsBecomePlatformFlags) {
    // The two flag sets use different bits, so each flag is mapped by itself. 7 sets all three
    // control flags, and 8 must vanish without disturbing the others.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {kHotKeyControlShift, kHotKeyModShift},
        {kHotKeyControlCtrl, kHotKeyModControl},
        {kHotKeyControlAlt, kHotKeyModAlt},
        {7, kHotKeyModShift | kHotKeyModControl | kHotKeyModAlt},
        {8 | kHotKeyControlCtrl, kHotKeyModControl},  // the extended-key flag is not a modifier
    };
    for (const auto& [flags, expected] : cases) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(HotKeyControlToModifiers(flags), expected);
    }
}

TEST(ShowMsgHotKey, KeyRanges) {
    const int shift = kHotKeyModShift, ctrlShift = kHotKeyModControl | kHotKeyModShift;
    struct Case {
        int choice, flags, key;
        Keys expected;
    };
    // A key in 0x41..0x5A or 0x61..0x7A gives two combinations that differ by 0x20, the higher
    // code first: 0x42 yields 0x62 and 0x42. 0x70..0x79 is taken out of that range and stays
    // single. 0x40, 0x5B and 0x7B are the neighbours just outside, and digits stay single as well.
    const Case cases[] = {
        {0, 0, 0, {{kCtrlAlt, 0x78}, {kCtrlAlt, 0x58}}},
        {0, 1, 0x42, {{kCtrlAlt, 0x78}, {kCtrlAlt, 0x58}}},  // the stored key counts only when chosen
        {1, 3, 0x42, {{ctrlShift, 0x62}, {ctrlShift, 0x42}}},
        {1, 3, 0x62, {{ctrlShift, 0x62}, {ctrlShift, 0x42}}},
        {1, 1, 0x41, {{shift, 0x61}, {shift, 0x41}}},
        {1, 1, 0x5A, {{shift, 0x7A}, {shift, 0x5A}}},
        {1, 1, 0x70, {{shift, 0x70}}},  // F1..F10 alone
        {1, 1, 0x79, {{shift, 0x79}}},
        {1, 1, 0x7A, {{shift, 0x7A}, {shift, 0x5A}}},  // F11 falls into the lower-case range
        {1, 1, 0x61, {{shift, 0x61}, {shift, 0x41}}},
        {1, 1, 0x40, {{shift, 0x40}}},
        {1, 1, 0x5B, {{shift, 0x5B}}},
        {1, 1, 0x7B, {{shift, 0x7B}}},
        {1, 1, 0x31, {{shift, 0x31}}},
        {1, 0, 0, {{0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.choice << " " << c.flags << " 0x" << std::hex << c.key);
        EXPECT_EQ(ShowMsgHotKeys(c.choice, c.flags, c.key), c.expected);
    }
}

TEST(ShowMsgHotKey, RegistersUnderTheAtomAfterTwoUnregistrations) {
    CRecordingHotKeys port;
    // The port refuses the first default combination.
    port.taken = {{0, kCtrlAlt, 0x78}};  // a refused combination does not stop the second one
    EXPECT_EQ(RegisterShowMsgHotKey(port, 0, 0, 0), port.atomValue);
    EXPECT_EQ(port.atoms, (std::vector<std::string>{"#ZQ_1978719"}));
    EXPECT_EQ(port.calls, (std::vector<std::string>{"atom", "unregister", "unregister", "register", "register"}));
    // Two combinations may be registered under one atom, so it is unregistered twice before
    // anything new is added.
    EXPECT_EQ(port.unregistrations, (std::vector<uint16_t>{port.atomValue, port.atomValue}));
    using R = CRecordingHotKeys::Registration;
    EXPECT_EQ(port.registrations, (std::vector<R>{{port.atomValue, kCtrlAlt, 0x78}, {port.atomValue, kCtrlAlt, 0x58}}));

    port.calls.clear();
    UnregisterShowMsgHotKey(port, port.atomValue);
    EXPECT_EQ(port.calls, (std::vector<std::string>{"unregister", "unregister"}));
}

}  // namespace
}  // namespace zq
