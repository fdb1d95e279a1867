/*
 * Ties two kinds of test state to an object's lifetime: a uniquely named folder whose tree is
 * deleted by the destructor, and an environment variable whose earlier state the destructor puts
 * back. File names are appended to a folder path that ends with a slash.
 */
#include "temp_folder.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zq::test {

CTempFolder::CTempFolder() {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/zq-test-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_path = std::string(pattern) + "/";
}

// FTW_DEPTH visits a folder after its contents, so remove() finds it empty; FTW_PHYS keeps the
// walk from following symbolic links out of the folder.
CTempFolder::~CTempFolder() {
    ::nftw(
        m_path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void CTempFolder::Write(const std::string& name, const std::string& content) const {
    std::ofstream(m_path + name, std::ios::binary) << content;
}

std::string CTempFolder::Read(const std::string& name) const {
    std::ifstream in(m_path + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> CTempFolder::Names(const std::string& sub) const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir((m_path + sub).c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CScopedEnv::CScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    // Copied before the change, which may invalidate getenv's pointer.
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

CScopedEnv::~CScopedEnv() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

}  // namespace zq::test
