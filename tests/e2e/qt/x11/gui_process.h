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

namespace zq::gui {

using Clock = std::chrono::steady_clock;

// A program started for a GUI run (zq-hall with its zq, zq-text, a tray owner): standard output and standard
// error merged into one stream of lines, each kept with the time it arrived, and the whole process group of
// its own, so that a client the hall started goes with it. Waits search every line kept, from an index, so
// lines of two programs that interleave can be waited for in any order.
class CGuiProcess {
public:
    struct Line {
        std::string text;
        Clock::time_point at;
    };

    // `env` is added to (and overrides) this process's environment; an empty value removes the variable.
    CGuiProcess(const std::string& binary, const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {});
    ~CGuiProcess();
    CGuiProcess(const CGuiProcess&) = delete;
    CGuiProcess& operator=(const CGuiProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    Clock::time_point StartedAt() const { return m_startedAt; }
    bool Write(const std::string& line);

    // The index of the first line at or after `from` that matches, waiting until `deadline`.
    std::optional<size_t> WaitFor(const std::function<bool(const std::string&)>& matches, Clock::time_point deadline,
                                  size_t from = 0);
    std::optional<size_t> WaitFor(const std::function<bool(const std::string&)>& matches,
                                  std::chrono::milliseconds within = std::chrono::seconds(20), size_t from = 0) {
        return WaitFor(matches, Clock::now() + within, from);
    }
    std::optional<Line> LineAt(size_t index);
    size_t LineCount();

    // SIGTERM to the group, SIGKILL after `grace`; the exit code (128 + signal when killed).
    std::optional<int> Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));
    // The exit code once the process ended by `deadline`.
    std::optional<int> WaitExit(Clock::time_point deadline);
    // Everything it printed, for failure messages.
    std::string Output();

private:
    void ReadOutput();
    bool Reap(bool block);

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    Clock::time_point m_startedAt;
    std::optional<int> m_exitCode;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Line> m_lines;
    std::string m_partial;
    bool m_ended = false;
    std::thread m_reader;
};

bool StartsWith(const std::string& s, const std::string& prefix);
bool Contains(const std::string& s, const std::string& part);

// $ZQ_BINARY_DIR/<relative> when it is an executable, else empty.
std::string BuiltProgram(const std::string& relative);
// <build>/test-artifacts/<name>, its folder created.
std::string ArtifactPath(const std::string& name);

}  // namespace zq::gui
