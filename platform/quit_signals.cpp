/*
 * Turns termination signals into reads on a non-blocking descriptor that an event loop can watch:
 * Open creates it and Take empties it.
 */
#include "platform/quit_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zq {

CQuitSignals::~CQuitSignals() {
    if (m_fd >= 0) ::close(m_fd);
}

int CQuitSignals::Open() {
    if (m_fd >= 0) return m_fd;
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Blocked before the descriptor exists: an unblocked signal would still take its default
    // action and end the process.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    return m_fd;
}

bool CQuitSignals::Take() {
    if (m_fd < 0) return false;
    signalfd_siginfo info;
    bool any = false;
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) any = true;
    return any;
}

}  // namespace zq
