#pragma once
#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace zq::test {

// Network namespaces made for one test with `ip netns` and removed again, so that real processes can sit
// behind address translation on one machine. Needs root; Unavailable() says why it cannot work here.
class CNetNamespaces {
public:
    CNetNamespaces();
    ~CNetNamespaces();
    CNetNamespaces(const CNetNamespaces&) = delete;
    CNetNamespaces& operator=(const CNetNamespaces&) = delete;

    // Empty when namespaces can be made and `ip` and `nft` are there; else the reason.
    static std::string Unavailable();

    // Makes the namespaces, named apart from those of tests that run at the same time.
    bool Add(const std::vector<std::string>& names);
    // The system-wide name of a namespace given to Add.
    std::string Name(const std::string& name) const;
    // Runs a shell script (set -e) in which every "{name}" stands for Name(name).
    bool Run(const std::string& script);
    // What the last failed script printed.
    const std::string& Errors() const { return m_errors; }

private:
    std::string m_prefix;
    std::vector<std::string> m_made;
    CTempFolder m_folder;
    std::string m_errors;
};

// Moves the calling thread into a namespace for the scope: sockets it opens and processes it starts live
// there. Back in the thread's earlier namespace at the end.
class CInNetNamespace {
public:
    explicit CInNetNamespace(const std::string& systemName);
    ~CInNetNamespace();
    CInNetNamespace(const CInNetNamespace&) = delete;
    CInNetNamespace& operator=(const CInNetNamespace&) = delete;
    bool Entered() const { return m_entered; }

private:
    int m_previous = -1;
    bool m_entered = false;
};

}  // namespace zq::test
