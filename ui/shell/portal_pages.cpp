#include "ui/shell/portal_pages.h"

#include "core/settings.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace zq {

std::string CPortalPages::GamePortal() {
    std::string host =
        GetProfileString(ProgramFolder() + kProgramIni, kSection, kGamePortalKey, kDefaultGamePortal, kSettingTextMax);
    if (!host.empty() && host.back() == '/') host.pop_back();
    return host.empty() ? kDefaultGamePortal : host;  // an empty value names no host at all
}

}  // namespace zq
