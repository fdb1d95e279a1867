/*
 * Chooses where program data and settings live, from environment variables, the executable's
 * location and the home folder. ProgramFolder tries its override first and leaves the rest to
 * ProgramFolderFrom; the XDG lookups share one helper that falls back to the home folder. Folder
 * results end with '/', so callers can append a file name directly.
 */
#include "platform/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/file_system.h"

namespace zq {

namespace {

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the password database comes next, then /tmp, so the result is
    // not empty for want of HOME.
    if (home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are invalid
// by the XDG rules), else the home-relative default.
std::string XdgFolder(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return WithSlash(value);
    return WithSlash(HomeFolder()) + homeRelative;
}

}  // namespace

std::string ExecutableFolder() {
    char buf[4096];
    // readlink does not terminate the text, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    const std::string exe(buf, size_t(n));
    const size_t slash = exe.rfind('/');
    // Keeps the slash: "/opt/zq/client" gives "/opt/zq/".
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

std::string ProgramFolderFrom(const std::string& exeFolder) {
    if (!exeFolder.empty() && ::access(exeFolder.c_str(), W_OK) == 0) return WithSlash(exeFolder);
    const std::string data = XdgFolder("XDG_DATA_HOME", ".local/share/") + "zq/";
    CreateFolders(data);
    return data;
}

std::string ProgramFolder() {
    if (const char* folder = std::getenv("ZQ_PROGRAM_FOLDER"); folder && *folder) return WithSlash(folder);
    return ProgramFolderFrom(ExecutableFolder());
}

std::string ConfigFallbackFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config/") + "zq/"; }

}  // namespace zq
