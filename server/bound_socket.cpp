/*
 * Opens, configures and binds one IPv4 socket in that order, and closes the descriptor itself when
 * the bind fails.
 */
#include "server/bound_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zq::server {

int OpenBoundSocket(int type, const std::string& host, uint16_t port, const std::function<void(int fd)>& configure,
                    uint16_t& boundPort, std::string& error) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &local.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        return -1;
    }
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    if (configure) configure(fd);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The text is built before the close, which may overwrite errno.
        error = "bind " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Port 0 lets the system choose, so the address is read back: asking for 0 may return 40001,
    // while asking for 7000 returns 7000.
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    boundPort = ntohs(local.sin_port);
    return fd;
}

}  // namespace zq::server
