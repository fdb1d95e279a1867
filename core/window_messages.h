#pragma once
#include <cstdint>

namespace zq {

// The main window's event messages, in the application range. Front ends without window messages
// keep the numbers as the names of the event kinds.
inline constexpr uint32_t WM_CLIENT_SOCKET = 0x401;   // socket handle; event code, error code
inline constexpr uint32_t WM_CLIENT_PACKAGE = 0x403;  // one frame of the TCP connection
inline constexpr uint32_t WM_TRAY_NOTIFY = 0x464;
inline constexpr uint32_t WM_QUIT_CLIENT = 0x7E8;
inline constexpr uint32_t WM_HALL_EVENT = 0x7E9;

}  // namespace zq
