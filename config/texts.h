#pragma once
#include <string>

namespace zq {

// The session core's own texts, written once in UTF-8 and handed out as GBK, the form the core keeps.
struct CoreTexts {
    static const std::string& WindowTitle();          // "蓝鸽"
    static const std::string& SocketInitFailed();     // string 103
    static const std::string& AboutMenuItem();        // string 101
    static const std::string& ConfigLoadFailed();     // server configuration unreadable after 3 attempts
    static const std::string& HallUnreachable();      // the hall link cannot be opened
    static const std::string& ReceiveFailed();        // receive failure in the middle of a frame
    static const std::string& ProxyUnreachable();     // the proxy server cannot be connected
    static const std::string& ProxySettingsWrong();   // the proxy's method reply is malformed
    static const std::string& ProxyAuthFailed();      // the proxy refused the user name and password
    static const std::string& LoginRefused();         // LoginReply with a result other than 0
    static const std::string& VersionRejected();      // VersionError: the client ends after it
    static const std::string& CloseClientQuestion();  // the hall closed while the exit mode is 2
    static const std::string& CaptionLoggingIn();     // the caption area before the login
    static const std::string& CaptionOnline();        // "%s" + online, with the nickname
    static const std::string& CaptionOffline();       // "%s" + offline, with the nickname
};

}  // namespace zq
