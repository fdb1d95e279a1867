/*
 * Runs a child program with its standard input on one pipe and both of its outputs on another. A
 * reader thread cuts the output into lines and appends them to a list, which the waiting and
 * reading methods examine under the same mutex. The exit code is kept apart from that: it is
 * collected by waitpid in the caller's thread without the mutex, so one thread should do the
 * waiting for exit and the stopping. Destruction stops the process group first, which closes the
 * output and lets the reader finish.
 */
#include "gui_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/spawn_args.h"

namespace zq::gui {

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::string BuiltProgram(const std::string& relative) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    if (!dir || !*dir) return {};
    const std::string path = std::string(dir) + "/" + relative;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::string ArtifactPath(const std::string& name) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    const std::filesystem::path folder = std::filesystem::path(dir && *dir ? dir : ".") / "test-artifacts";
    // A failure to create the folder is not reported here; it surfaces when the caller writes the
    // file.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

CGuiProcess::CGuiProcess(const std::string& binary, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
    int in[2], out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the dup2 copies made below do
    // not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    const test::CSpawnArgs spawnArgs(binary, args, env, true);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's pid, which is why Stop can signal
    // -m_pid.
    posix_spawnattr_setpgroup(&attr, 0);
    m_startedAt = Clock::now();
    // A failed start still goes on to the reader: with the child's pipe ends closed it meets end
    // of file at once and sets m_ended, so WaitFor does not sit out its deadline.
    if (::posix_spawn(&m_pid, binary.c_str(), &actions, &attr, spawnArgs.Argv(), spawnArgs.Envp()) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_input = in[1];
    m_output = out[0];
    m_reader = std::thread([this] { ReadOutput(); });
}

CGuiProcess::~CGuiProcess() {
    Stop(std::chrono::milliseconds(1500));
    if (m_input >= 0) ::close(m_input);
    // The join returns only when the last holder of the output pipe's write end is gone, hence
    // Stop before it. m_output stays open until the reader no longer uses it.
    if (m_reader.joinable()) m_reader.join();
    if (m_output >= 0) ::close(m_output);
}

bool CGuiProcess::Write(const std::string& line) {
    if (m_input < 0) return false;
    const std::string text = line + "\n";
    return ::write(m_input, text.data(), text.size()) == ssize_t(text.size());
}

std::optional<size_t> CGuiProcess::WaitFor(const std::function<bool(const std::string&)>& matches,
                                           Clock::time_point deadline, size_t from) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::optional<size_t> found;
    size_t next = from;
    // `next` survives wake-ups, so a line is tested once. The predicate runs with m_mutex held:
    // `matches` must not call Output, LineAt or LineCount. End of output ends the wait early.
    m_changed.wait_until(lock, deadline, [&] {
        for (; !found && next < m_lines.size(); ++next)
            if (matches(m_lines[next].text)) found = next;
        return found || m_ended;
    });
    return found;
}

std::optional<CGuiProcess::Line> CGuiProcess::LineAt(size_t index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_lines.size()) return std::nullopt;
    return m_lines[index];
}

size_t CGuiProcess::LineCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

// True means there is nothing left to wait for, also when no process was started. waitpid yields a
// status once, so it is kept in m_exitCode; death by SIGKILL (9) becomes 137.
bool CGuiProcess::Reap(bool block) {
    if (m_exitCode || m_pid <= 0) return true;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (r != m_pid) return false;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Checks at least once, even with a deadline already past. Empty when the process still runs or
// never started.
std::optional<int> CGuiProcess::WaitExit(Clock::time_point deadline) {
    while (!Reap(false) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_exitCode;
}

std::optional<int> CGuiProcess::Stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0) return std::nullopt;
    // The group outlives its leader when a child is still in it (the hall's client): signal it either way.
    ::kill(-m_pid, SIGTERM);
    WaitExit(Clock::now() + grace);
    ::kill(-m_pid, SIGKILL);
    // SIGKILL cannot be ignored, so this blocking wait comes to an end.
    if (!m_exitCode) Reap(true);
    return m_exitCode;
}

std::string CGuiProcess::Output() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const auto& l : m_lines) all += l.text + "\n";
    return all + m_partial;
}

void CGuiProcess::ReadOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Taken before the lock, so waiting for the mutex does not delay the time; lines of one
        // read share it.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n <= 0) {
            m_ended = true;
            break;
        }
        m_partial.append(buffer, size_t(n));
        // With "a\nb\nc" in m_partial, "a" and "b" become lines and "c" waits for the next read.
        for (size_t end; (end = m_partial.find('\n')) != std::string::npos; m_partial.erase(0, end + 1))
            m_lines.push_back({m_partial.substr(0, end), now});
        m_changed.notify_all();
    }
    m_changed.notify_all();
}

}  // namespace zq::gui
