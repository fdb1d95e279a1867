#pragma once
#include <string>

namespace zq {

// The built-in server-configuration URL, used when "ZQ.ini" names none: the local reference
// server. The document name is appended to it.
inline constexpr const char* kDefaultSrvConfigXml = "http://127.0.0.1:7080/kelvagameconfig";

inline constexpr const char* kProgramIni = "ZQ.ini";
inline constexpr const char* kSettingSection = "common";
// The client reads texts into fixed 200-byte buffers.
inline constexpr size_t kSettingTextMax = 199;

// The settings the main window holds, as read from "ZQ.ini" and the user's "setting.ini".
struct Settings {
    int m_playSound = 0;                     // "playsound"
    std::string m_soundFile;                 // "SoundFile": the friend-online sound
    int m_hotKeyShowMsg = 0;                 // "HotKeyShowMsg"
    int m_hotKeySend = 0;                    // "HotKeySend"
    int m_exitMode = 0;                      // "ExitMode"
    int m_hotKeyShowMsgModifier = 0;         // "HotKeyShowMsgmodifier"
    int m_hotKeyShowMsgVirtualCode = 0;      // "HotKeyShowMsgvirtualcode"
    std::string m_srvConfigXml;              // "SrvConfigXml" of "ZQ.ini"
};

}  // namespace zq
