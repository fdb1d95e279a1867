#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zq::test {

// A program run for a test: its standard input a pipe the test writes, its standard output read as lines (the
// test waits on them, bounded), its standard error kept for failure messages. Ended with SIGKILL when the
// test leaves it running.
class CLineProcess {
public:
    static constexpr std::chrono::seconds kWait{15};  // bound of every wait for the process

    // `env` is added to (and overrides) the test's environment. With `inputFd` the program reads that
    // descriptor (a terminal, say) instead of a pipe the test writes.
    CLineProcess(const std::string& binary, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env = {}, int inputFd = -1);
    ~CLineProcess();
    CLineProcess(const CLineProcess&) = delete;
    CLineProcess& operator=(const CLineProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Write(const std::string& line);
    void CloseInput();
    void Signal(int signal);

    // Waits for the next line (after the ones matched so far) that `matches`; the line, when it came in time.
    std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& matches);
    bool WaitForLine(const std::string& exact);
    std::optional<std::string> WaitForLineStarting(const std::string& prefix);
    // Every line so far that starts with `prefix`.
    std::vector<std::string> LinesStarting(const std::string& prefix);
    // The exit code (128 + the signal for a killed process), once it ended within the bound.
    std::optional<int> WaitExit();
    // True once standard output has ended (the process and everything it started are gone), within the bound.
    bool WaitOutputEnd();
    // Standard output and error so far, for failure messages.
    std::string Output();

private:
    void ReadOutput();

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_errorsPath;
    std::optional<int> m_exitCode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::string m_partial;
    size_t m_cursor = 0;
    bool m_ended = false;
    std::thread m_reader;
};

}  // namespace zq::test
