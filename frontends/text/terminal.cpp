#include "frontends/text/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zq::text {

CTerminal::~CTerminal() {
    Unwatch();
    if (m_signalFd >= 0) ::close(m_signalFd);
}

bool CTerminal::BlockQuitSignals() {
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
    m_signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    return m_signalFd >= 0;
}

void CTerminal::LineBufferOutput() { std::setvbuf(stdout, nullptr, _IOLBF, 0); }

bool CTerminal::InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

void CTerminal::Watch(IEventLoop& loop, std::function<void()> onSignal, LineFn onLine, std::function<void()> onEnd) {
    m_loop = &loop;
    m_onSignal = std::move(onSignal);
    m_onLine = std::move(onLine);
    m_onEnd = std::move(onEnd);
    if (m_signalFd >= 0) {
        loop.WatchFd(m_signalFd, true, false, [this](bool readable, bool) {
            if (!readable) return;
            signalfd_siginfo info;
            bool any = false;
            while (::read(m_signalFd, &info, sizeof info) == ssize_t(sizeof info)) any = true;
            if (any && m_onSignal) m_onSignal();
        });
    }
    // A closed standard input counts as one that has ended.
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
        EndInput();
        return;
    }
    m_inputWatched = true;
    loop.WatchFd(STDIN_FILENO, true, false, [this](bool readable, bool) {
        if (readable)
            ReadInput();
        else
            EndInput();  // an invalid descriptor: nothing will ever come
    });
}

void CTerminal::Unwatch() {
    if (!m_loop) return;
    if (m_signalFd >= 0) m_loop->UnwatchFd(m_signalFd);
    if (m_inputWatched) m_loop->UnwatchFd(STDIN_FILENO);
    m_inputWatched = false;
    m_loop = nullptr;
}

void CTerminal::ReadInput() {
    // One read per readiness: standard input stays blocking, as it may be the user's shell's terminal.
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        EndInput();
        return;
    }
    m_partial.append(buffer, size_t(n));
    size_t start = 0;
    for (size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = m_partial.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_lines.push_back(std::move(line));
    }
    m_partial.erase(0, start);
    DispatchLines();
}

void CTerminal::DispatchLines() {
    while (!m_lines.empty()) {
        std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        // A line may start a question that runs the loop until its answer: the lines already read must
        // reach it from there.
        if (!m_lines.empty() && m_loop) m_loop->Post([this] { DispatchLines(); });
        if (m_onLine) m_onLine(line);
    }
}

void CTerminal::EndInput() {
    if (m_inputWatched && m_loop) m_loop->UnwatchFd(STDIN_FILENO);
    m_inputWatched = false;
    // A last line without its end still counts.
    if (!m_partial.empty()) {
        m_lines.push_back(std::move(m_partial));
        m_partial.clear();
    }
    DispatchLines();
    if (auto onEnd = std::move(m_onEnd)) {
        m_onEnd = nullptr;
        onEnd();
    }
}

}  // namespace zq::text
