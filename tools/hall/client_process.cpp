/*
 * Starts one child program, watches it without blocking and ends it step by step. Start forks and
 * learns through a pipe whether the exec worked; from then on m_pid marks a child not yet reaped.
 * Ended is the one place that collects a started client's status, and WaitFor and Stop are built
 * on it.
 */
#include "client_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

namespace zq::hall {

// Call it only when no client runs, as m_pid is overwritten.
bool CClientProcess::Start(const std::string& command, std::string& error) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) {
        error = "empty client command";
        return false;
    }
    // The pointers lead into words, which must not change from here on.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child reports a failed exec through a pipe that a successful exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(argv[0], argv.data());
        // Saved at once, since write may change errno.
        const int e = errno;
        [[maybe_unused]] ssize_t w = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int childErrno = 0;
    ssize_t n;
    // End of file, n == 0, means the exec succeeded.
    do {
        n = ::read(report[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof childErrno)) {
        ::waitpid(pid, nullptr, 0);
        error = "cannot start " + words[0] + ": " + std::strerror(childErrno);
        return false;
    }
    m_pid = pid;
    m_exitCode.reset();
    return true;
}

std::optional<int> CClientProcess::Ended() {
    if (m_pid <= 0) return m_exitCode;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return std::nullopt;
    if (r < 0) {
        m_exitCode = -1;  // not our child any more (nothing else reaps it; kept for completeness)
    } else if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // SIGTERM, 15, gives 143.
        m_exitCode = 128 + WTERMSIG(status);
    } else {
        return std::nullopt;  // stopped or continued: still there
    }
    // The pid may be reused once reaped, so Stop must not signal it again.
    m_pid = -1;
    return m_exitCode;
}

// Checks before sleeping, so 0 means one check; 50 is rounded up to 60.
bool CClientProcess::WaitFor(int ms) {
    for (int waited = 0;; waited += 20) {
        if (Ended()) return true;
        if (waited >= ms) return false;
        ::poll(nullptr, 0, 20);
    }
}

// May take three grace periods. Only the client itself is signalled, not its children.
std::optional<int> CClientProcess::Stop(int graceMs) {
    if (m_pid <= 0) return m_exitCode;
    if (!WaitFor(graceMs)) {
        ::kill(m_pid, SIGTERM);
        if (!WaitFor(graceMs)) {
            ::kill(m_pid, SIGKILL);
            WaitFor(graceMs);
        }
    }
    return m_exitCode;
}

}  // namespace zq::hall
