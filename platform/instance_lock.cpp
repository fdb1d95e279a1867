#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hallipc/hall_socket.h"

namespace zq {

CInstanceLock::~CInstanceLock() { Release(); }

CInstanceLock::Result CInstanceLock::Acquire(const std::string& name, std::string& error) {
    Release();
    const std::string dir = hallipc::RuntimeDir();
    if (!hallipc::PrepareRuntimeDir(dir, error)) return Result::kFailed;
    m_path = dir + "/" + name + ".lock";
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = m_path + ": " + std::strerror(errno);
        return Result::kFailed;
    }
    // flock, not a pid in the file: a crashed client leaves no stale lock behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return Result::kHeldElsewhere;
        error = m_path + ": " + std::strerror(e);
        return Result::kFailed;
    }
    m_fd = fd;
    return Result::kAcquired;
}

void CInstanceLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing drops the lock; the file stays for the next start
    m_fd = -1;
}

}  // namespace zq
