#pragma once
#include <string>

namespace zq {

// Addresses of the game portal's pages that the profile windows open. The scheme and host come from
// the program folder's "ZQ.ini", section "portal", key "GamePortal" (default "https://portal.zq.example");
// a trailing '/' there is dropped,
// an empty value gives the default. The paths are fixed. Read again at every call, as the file may change.
class CPortalPages {
public:
    static constexpr const char* kSection = "portal";
    static constexpr const char* kGamePortalKey = "GamePortal";
    static constexpr const char* kDefaultGamePortal = "https://portal.zq.example";
    static constexpr const char* kMemberPath = "/member/huiyuan.htm";
    static constexpr const char* kPointCentrePath = "/richcenter/userlogin.php";

    static std::string GamePortal();
    static std::string MemberPageUrl() { return GamePortal() + kMemberPath; }
    static std::string PointCentreUrl() { return GamePortal() + kPointCentrePath; }
};

}  // namespace zq
