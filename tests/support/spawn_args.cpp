/*
 * Merges this process's environment with the caller's entries in a map, so that a name given twice
 * ends up once, with the caller's value. The merged strings and the words of the command line then
 * stay in members, and the null-terminated pointer arrays that posix_spawn takes point into them.
 */
#include "spawn_args.h"

#include <cstring>

extern char** environ;

namespace zq::test {

CSpawnArgs::CSpawnArgs(const std::string& binary, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, bool emptyRemoves) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        // An entry without '=' has no name to key on and is left out.
        if (eq) merged[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : env) {
        if (emptyRemoves && value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    for (const auto& [name, value] : merged) m_environment.push_back(name + "=" + value);
    m_words.push_back(binary);
    m_words.insert(m_words.end(), args.begin(), args.end());
    // Pointers only once the strings no longer move.
    for (auto& e : m_environment) m_envp.push_back(e.data());
    m_envp.push_back(nullptr);
    for (auto& w : m_words) m_argv.push_back(w.data());
    m_argv.push_back(nullptr);
}

}  // namespace zq::test
