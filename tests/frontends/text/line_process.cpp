/*
 * Runs a child program with its standard output piped to a reader thread and its standard error
 * sent to a temporary file. The reader cuts the bytes into lines under m_mutex and notifies
 * m_changed, on which the waiting methods sleep for at most kWait. A cursor moves forward over the
 * stored lines, so successive waits check the order of the output as well as its content. The exit
 * status is collected once and cached; the destructor kills and reaps a child that has none yet.
 */
#include "line_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/spawn_args.h"

namespace zq::test {

CLineProcess::CLineProcess(const std::string& binary, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, int inputFd) {
    char pattern[] = "/tmp/zq-text-stderr-XXXXXX";
    const int errFd = ::mkstemp(pattern);
    if (errFd < 0) return;
    m_errorsPath = pattern;
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends themselves out of the child, which gets only the dup2
    // copies. A child holding in[1] would not see its input end after CloseInput.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;

    const CSpawnArgs spawnArgs(binary, args, env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd >= 0 ? inputFd : in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    if (::posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, spawnArgs.Argv(), spawnArgs.Envp()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(errFd);
    m_input = in[1];
    m_output = out[0];
    m_reader = std::thread([this] { ReadOutput(); });
}

CLineProcess::~CLineProcess() {
    CloseInput();
    if (m_pid > 0 && !m_exitCode) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // The reader still uses m_output until its loop ends, so the join comes before the close.
    if (m_reader.joinable()) m_reader.join();
    if (m_output >= 0) ::close(m_output);
    if (!m_errorsPath.empty()) ::unlink(m_errorsPath.c_str());
}

bool CLineProcess::Write(const std::string& line) {
    if (m_input < 0) return false;
    const std::string text = line + "\n";
    return ::write(m_input, text.data(), text.size()) == ssize_t(text.size());
}

void CLineProcess::CloseInput() {
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
}

void CLineProcess::Signal(int signal) {
    // Once WaitExit has reaped the child, its pid may belong to another process, so nothing is
    // sent then.
    if (m_pid > 0 && !m_exitCode) ::kill(m_pid, signal);
}

std::optional<std::string> CLineProcess::WaitForLine(const std::function<bool(const std::string&)>& matches) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::optional<std::string> found;
    m_changed.wait_for(lock, kWait, [&] {
        while (!found && m_cursor < m_lines.size()) {
            // Lines that don't match are consumed too: with a, b, c stored, a wait for b leaves
            // the cursor at 2, and a later wait for a looks only at c and newer lines.
            const std::string& line = m_lines[m_cursor++];
            if (matches(line)) found = line;
        }
        return found || m_ended;
    });
    return found;
}

bool CLineProcess::WaitForLine(const std::string& exact) {
    return WaitForLine([&](const std::string& l) { return l == exact; }).has_value();
}

std::optional<std::string> CLineProcess::WaitForLineStarting(const std::string& prefix) {
    return WaitForLine([&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::vector<std::string> CLineProcess::LinesStarting(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& l : m_lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

std::optional<int> CLineProcess::WaitExit() {
    if (m_exitCode || m_pid <= 0) return m_exitCode;
    // The pidfd turns readable when the child ends, which bounds the wait without reaping. If the
    // child still runs, waitpid returns 0 and m_exitCode stays empty.
    const int pidfd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ::poll(&p, 1, int(std::chrono::milliseconds(kWait).count()));
        ::close(pidfd);
    }
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_exitCode;
}

// The exit can be seen before the reader has stored the last lines, so wait here before counting
// them.
bool CLineProcess::WaitOutputEnd() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kWait, [&] { return m_ended; });
}

std::string CLineProcess::Output() {
    std::string all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& l : m_lines) all += l + "\n";
        all += m_partial;
    }
    std::ifstream in(m_errorsPath, std::ios::binary);
    std::ostringstream errors;
    errors << in.rdbuf();
    return "stdout:\n" + all + "stderr:\n" + errors.str();
}

void CLineProcess::ReadOutput() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (n <= 0) {
            m_ended = true;
            break;
        }
        m_partial.append(buffer, size_t(n));
        // After "ab\ncd" the line ab is stored and cd stays in m_partial until its newline comes.
        for (size_t end; (end = m_partial.find('\n')) != std::string::npos; m_partial.erase(0, end + 1))
            m_lines.push_back(m_partial.substr(0, end));
        m_changed.notify_all();
    }
    m_changed.notify_all();
}

}  // namespace zq::test
