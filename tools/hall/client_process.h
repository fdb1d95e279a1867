#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace zq::hall {

// The client program that zq-hall starts: the command split on spaces, run without a shell (execvp), with
// zq-hall's environment as it is, standard input from /dev/null (zq-hall reads the terminal), standard output
// and error shared.
class CClientProcess {
public:
    CClientProcess() = default;
    ~CClientProcess() = default;  // a running client is left running: Stop it first when it must end
    CClientProcess(const CClientProcess&) = delete;
    CClientProcess& operator=(const CClientProcess&) = delete;

    // False with the reason when the command is empty or the program cannot be started.
    bool Start(const std::string& command, std::string& error);
    // Its exit code once it ended (128 + the signal for a killed client); nullopt while it runs or none runs.
    std::optional<int> Ended();
    // Waits up to graceMs for it to end by itself, then sends SIGTERM and waits again, then SIGKILL.
    // The exit code as Ended() gives it; nullopt when no client ran.
    std::optional<int> Stop(int graceMs);
    bool Running() const { return m_pid > 0; }

private:
    bool WaitFor(int ms);  // polls Ended() for up to ms

    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
};

}  // namespace zq::hall
