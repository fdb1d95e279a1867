/*
 * Builds the addresses behind the main window's links by joining a configured host to a fixed
 * path. Host serves every site except the music chart, whose setting is a complete address. The
 * gift address also carries the account and password, which go through PercentEncode first.
 */
#include "ui/shell/main_links.h"

#include "core/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace zq {

std::string CMainLinks::Host(const char* key, const char* fallback) {
    // The fixed paths bring their own leading '/', so all trailing ones are removed: a host ending
    // in "//" still joins "/login.php" with a single slash.
    std::string host = GetProfileString(ProgramFolder() + kProgramIni, kSection, key, fallback, kSettingTextMax);
    while (!host.empty() && host.back() == '/') host.pop_back();
    // A value made only of slashes is emptied by the loop and takes the fallback as well.
    return host.empty() ? fallback : host;  // an empty value names no host at all
}

std::string CMainLinks::UrlFor(int command) {
    switch (command) {
        case kCmdRecharge: return Host(kGamePortalKey, kDefaultGamePortal) + kRechargePath;
        case kCmdGamesPage: return Host(kGamePortalKey, kDefaultGamePortal) + kGamesPath;
        case kCmdCommunity: return Host(kCommunityKey, kDefaultCommunity) + kCommunityPath;
        case kCmdNews: return Host(kNewsKey, kDefaultNews) + kNewsPath;
        case kCmdMusic: {
            const std::string page =
                GetProfileString(ProgramFolder() + kProgramIni, kSection, kMusicPageKey, kDefaultMusicPage,
                                 kSettingTextMax);
            // Used as configured, without trimming slashes, since no path is appended.
            return page.empty() ? kDefaultMusicPage : page;
        }
        case kCmdInbox: return Host(kMailKey, kDefaultMail) + kMailPath;
        default: return {};
    }
}

std::string CMainLinks::AdvertUrl() { return Host(kAdvertKey, kDefaultAdvert) + kAdvertPath; }

std::string CMainLinks::GiftPageUrl(const std::string& gbkAccount, const std::string& gbkPassword, int loginType) {
    return Host(kGiftSystemKey, kDefaultGiftSystem) + kGiftPath + "?username=" + PercentEncode(gbkAccount) +
           "&userpwd=" + PercentEncode(gbkPassword) + "&logintype=" + std::to_string(loginType);
}

std::string CMainLinks::PercentEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte grows to three characters at most, so the string never reallocates in the loop.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // Plain char may be signed; a GBK byte such as 0xC4 would then be negative and index
        // outside kHex. Unsigned, it splits into 12 and 4 and gives "%C4".
        const auto b = static_cast<unsigned char>(ch);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

}  // namespace zq
