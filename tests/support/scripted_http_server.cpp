/*
 * Runs one background thread that accepts loopback connections one at a time, stores what each
 * client sent and replies with the fixed response. The constructor has the socket listening before
 * the thread starts, so a client may connect as soon as the object exists. The destructor ends the
 * thread through a pipe, and a mutex guards the request list that both threads use.
 */
#include "scripted_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zq::test {

CScriptedHttpServer::CScriptedHttpServer(std::string response, bool holdOpen)
    : m_response(std::move(response)), m_holdOpen(holdOpen) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero, so the kernel picks a free one and getsockname reads it back below.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listenFd < 0 || ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_listenFd, 8) != 0 || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::pipe(m_stopPipe) != 0)
        throw std::runtime_error("cannot start the scripted HTTP server");
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

CScriptedHttpServer::~CScriptedHttpServer() {
    ::close(m_stopPipe[1]);
    // The descriptors the thread polls are closed only after it has ended. An answer in progress
    // is finished first, so this can wait.
    m_thread.join();
    ::close(m_stopPipe[0]);
    ::close(m_listenFd);
}

std::string CScriptedHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> CScriptedHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CScriptedHttpServer::Serve() {
    std::vector<int> held;
    for (;;) {
        pollfd p[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // Closing the pipe's write end raises a hang-up here, which poll reports without being
        // asked. No byte needs to be written.
        if (p[1].revents) break;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
        if (m_holdOpen) {
            held.push_back(fd);
        } else {
            ::shutdown(fd, SHUT_WR);
            ::close(fd);
        }
    }
    for (int fd : held) ::close(fd);
}

void CScriptedHttpServer::Answer(int fd) {
    std::string request;
    char buf[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        // The five seconds apply to each wait, not to the whole request. A request cut short is
        // still recorded and answered.
        if (::poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, size_t(n));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stored before the reply goes out, so a client that has received any response bytes will
        // find its request in Requests().
        m_requests.push_back(request);
    }
    size_t sent = 0;
    while (sent < m_response.size()) {
        // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that
        // would end the test process.
        const ssize_t n = ::send(fd, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client gave up
        sent += size_t(n);
    }
}

}  // namespace zq::test
