/*
 * Creates network namespaces by running `ip netns` through the shell, and switches a thread into
 * one through its file under /run/netns. The process id in each name keeps parallel runs apart and
 * lets a later run recognise what a dead one left. Add comes before Run or CInNetNamespace can use
 * a name, and the destructor deletes what Add recorded.
 */
#include "support/net_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zq::test {

namespace {
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Namespaces left by a test run that was killed: named zq<pid>-..., with that process gone.
void RemoveStale() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        const std::string name = entry.path().filename().string();
        const size_t dash = name.find('-');
        // In "zq4711-a" the dash is at 6, so the id is the 4 characters from index 2; a dash at 2
        // would leave the id empty.
        if (name.rfind("zq", 0) != 0 || dash == std::string::npos || dash == 2) continue;
        const std::string pid = name.substr(2, dash - 2);
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::filesystem::exists("/proc/" + pid, error)) continue;
        Shell("ip netns del " + name + " 2>/dev/null");
    }
}
}  // namespace

CNetNamespaces::CNetNamespaces() : m_prefix("zq" + std::to_string(::getpid()) + "-") {}

CNetNamespaces::~CNetNamespaces() {
    for (const std::string& name : m_made) Shell("ip netns del " + name + " 2>/dev/null");
}

std::string CNetNamespaces::Unavailable() {
    if (::geteuid() != 0) return "network namespaces need root";
    if (!Shell("command -v ip >/dev/null 2>&1 && command -v nft >/dev/null 2>&1"))
        return "ip or nft is missing (scripts/install-deps installs iproute2 and nftables)";
    const std::string probe = "zq" + std::to_string(::getpid()) + "-probe";
    if (!Shell("ip netns add " + probe + " >/dev/null 2>&1")) return "ip netns add fails here (no CAP_SYS_ADMIN?)";
    // Kept in a variable so that the probe is deleted before either result is returned.
    const bool nat = Shell("ip netns exec " + probe +
                           " nft 'add table ip t; add chain ip t c { type nat hook postrouting priority srcnat; }; "
                           "add rule ip t c masquerade' >/dev/null 2>&1");
    Shell("ip netns del " + probe);
    if (!nat) return "nftables cannot masquerade in a namespace here";
    return {};
}

bool CNetNamespaces::Add(const std::vector<std::string>& names) {
    RemoveStale();
    for (const std::string& name : names) {
        if (!Shell("ip netns add " + Name(name))) return false;
        // Recorded one by one, so that when a later name fails the destructor still removes the
        // earlier ones.
        m_made.push_back(Name(name));
    }
    return true;
}

std::string CNetNamespaces::Name(const std::string& name) const { return m_prefix + name; }

bool CNetNamespaces::Run(const std::string& script) {
    std::string text = script;
    // Resuming at open + 1 finds names nested in an nft block: in "{ oif {a} }" the first try
    // yields " oif {a", skipped for its spaces, and the next replaces "{a}".
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        const std::string name = text.substr(open + 1, close - open - 1);
        // Only names, so that nft's own braces stay.
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
            continue;
        text.replace(open, close - open + 1, Name(name));
    }
    const std::string path = m_folder / "script.sh";
    const std::string log = m_folder / "script.log";
    std::ofstream(path) << "set -e\n" << text << "\n";
    if (Shell("sh -x " + path + " >" + log + " 2>&1")) return true;
    std::ifstream in(log);
    std::stringstream out;
    out << in.rdbuf();
    m_errors = out.str();
    return false;
}

CInNetNamespace::CInNetNamespace(const std::string& systemName) {
    // Taken through thread-self because setns moves only the calling thread, which may not be the
    // process's main one.
    m_previous = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(("/run/netns/" + systemName).c_str(), O_RDONLY | O_CLOEXEC);
    m_entered = m_previous >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0) ::close(target);
}

CInNetNamespace::~CInNetNamespace() {
    // Acts on the thread that runs the destructor, so the object must end on the thread that made
    // it.
    if (m_entered) ::setns(m_previous, CLONE_NEWNET);
    if (m_previous >= 0) ::close(m_previous);
}

}  // namespace zq::test
