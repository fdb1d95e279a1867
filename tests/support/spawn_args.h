#pragma once
#include <map>
#include <string>
#include <vector>

namespace zq::test {

// The argument and environment arrays of a child for posix_spawn, kept alive as long as this object:
// this process's environment with `env` laid over it (with `emptyRemoves`, an empty value takes the
// variable out instead of setting it empty).
class CSpawnArgs {
public:
    CSpawnArgs(const std::string& binary, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env, bool emptyRemoves = false);
    CSpawnArgs(const CSpawnArgs&) = delete;
    CSpawnArgs& operator=(const CSpawnArgs&) = delete;

    char* const* Argv() const { return m_argv.data(); }
    char* const* Envp() const { return m_envp.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<std::string> m_environment;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

}  // namespace zq::test
