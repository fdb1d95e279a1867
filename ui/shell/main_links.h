#pragma once
#include <string>

namespace zq {

class IShellPort;

// The web addresses behind the main window's link buttons, the tray's inbox item, the gift page and the
// advertisement panel. Scheme and host of each site are settings of the program folder's "ZQ.ini", section
// "portal" (a trailing '/' is dropped, an empty value gives the default); the paths are fixed. The file is
// read again at every call, as it may change while the client runs.
class CMainLinks {
public:
    static constexpr const char* kSection = "portal";
    // Keys and their defaults. The game portal's key is the one the profile windows use too.
    static constexpr const char* kGamePortalKey = "GamePortal";
    static constexpr const char* kCommunityKey = "Community";
    static constexpr const char* kNewsKey = "News";
    static constexpr const char* kMailKey = "Mail";
    static constexpr const char* kGiftSystemKey = "GiftSystem";
    static constexpr const char* kAdvertKey = "Advert";
    // The music chart is a whole address.
    static constexpr const char* kMusicPageKey = "MusicPage";

    static constexpr const char* kDefaultGamePortal = "https://portal.zq.example";
    static constexpr const char* kDefaultCommunity = "https://bbs.zq.example";
    static constexpr const char* kDefaultNews = "https://news.zq.example";
    static constexpr const char* kDefaultMail = "https://mail.zq.example";
    static constexpr const char* kDefaultGiftSystem = "https://gift.zq.example";
    static constexpr const char* kDefaultAdvert = "https://ad.zq.example";
    static constexpr const char* kDefaultMusicPage = "https://music.zq.example/top100.html";

    static constexpr const char* kRechargePath = "/richcenter/userlogin.php";
    static constexpr const char* kGamesPath = "/";
    static constexpr const char* kCommunityPath = "/itmain.php";
    static constexpr const char* kNewsPath = "/";
    static constexpr const char* kMailPath = "/login.php";
    static constexpr const char* kAdvertPath = "/imad/imad.html";
    static constexpr const char* kGiftPath = "/giftsys/giftsyslogin.php";
    // Login types of the gift page: from the main window's button, from a system notice.
    static constexpr int kGiftFromMainWindow = 1;
    static constexpr int kGiftFromNotice = 3;

    static constexpr int kCmdRecharge = 1002;
    static constexpr int kCmdGamesPage = 1003;
    static constexpr int kCmdCommunity = 1004;
    static constexpr int kCmdNews = 1005;
    static constexpr int kCmdMusic = 1006;
    static constexpr int kCmdGift = 1007;
    static constexpr int kCmdInbox = 32779;

    // The address a link command opens with the shell; "" for ids that are not such links (1007 opens a
    // window of its own: GiftPageUrl).
    static std::string UrlFor(int command);
    static std::string AdvertUrl();
    // "/giftsys/giftsyslogin.php?username=%s&userpwd=%s&logintype=N" on the gift system's host. The account
    // and the password (GBK, as the core keeps them) are percent-encoded: they are outside input, and a '&'
    // or '#' in them must not change the address.
    static std::string GiftPageUrl(const std::string& gbkAccount, const std::string& gbkPassword, int loginType);

    // Bytes other than the unreserved ones (letters, digits, "-._~") as %XX.
    static std::string PercentEncode(const std::string& bytes);
    // Scheme and host of a site as the settings give it.
    static std::string Host(const char* key, const char* fallback);
};

}  // namespace zq
