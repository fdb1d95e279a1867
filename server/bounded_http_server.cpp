#include "server/bounded_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zq::server {

namespace {

using Clock = std::chrono::steady_clock;

std::string AddressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    port = -1;
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        port = ntohs(a.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
        port = ntohs(a.sin6_port);
    }
    return text;
}

std::string TlsError() {
    char text[256] = "unknown TLS error";
    if (const unsigned long e = ERR_get_error(); e != 0) ERR_error_string_n(e, text, sizeof text);
    ERR_clear_error();
    return text;
}

// One connection's socket (non-blocking), read and written only until a deadline, reading at most a budget.
class CDeadlineStream : public httplib::Stream {
public:
    CDeadlineStream(int fd, SSL* ssl, Clock::time_point deadline, size_t budget)
        : m_fd(fd), m_ssl(ssl), m_deadline(deadline), m_budget(budget) {}

    void SetDeadline(Clock::time_point deadline) { m_deadline = deadline; }

    // Waits until the socket can do `events`; false once the deadline has passed.
    bool Wait(short events) const {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_fd, events, 0};
            const int n = ::poll(&p, 1, int(std::min<int64_t>(left.count(), INT_MAX)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
    }
    // For the TLS handshake and the TLS calls: waits as OpenSSL asks; false on a real failure.
    bool WaitTls(int result) const {
        switch (SSL_get_error(m_ssl, result)) {
            case SSL_ERROR_WANT_READ:
                return Wait(POLLIN);
            case SSL_ERROR_WANT_WRITE:
                return Wait(POLLOUT);
            default:
                return false;
        }
    }
    bool Handshake() {
        for (;;) {
            const int r = SSL_accept(m_ssl);
            if (r == 1) return true;
            if (!WaitTls(r)) return false;
        }
    }

    bool is_readable() const override { return (m_ssl && SSL_pending(m_ssl) > 0) || Wait(POLLIN); }
    bool is_writable() const override { return Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        if (m_budget == 0) return -1;
        size = std::min({size, m_budget, size_t(INT_MAX)});
        for (;;) {
            ssize_t n = 0;
            if (m_ssl) {
                const int r = SSL_read(m_ssl, ptr, int(size));
                if (r <= 0) {
                    if (SSL_get_error(m_ssl, r) == SSL_ERROR_ZERO_RETURN) return 0;
                    if (WaitTls(r)) continue;
                    return -1;
                }
                n = r;
            } else {
                n = ::recv(m_fd, ptr, size, 0);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if ((errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLIN)) continue;
                    return -1;
                }
            }
            m_budget -= size_t(n);
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        size = std::min(size, size_t(INT_MAX));
        for (;;) {
            if (m_ssl) {
                const int r = SSL_write(m_ssl, ptr, int(size));
                if (r > 0) return r;
                if (WaitTls(r)) continue;
                return -1;
            }
            const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT)) continue;
            return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) ip = AddressText(a, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) ip = AddressText(a, port);
    }
    socket_t socket() const override { return m_fd; }

private:
    int m_fd;
    SSL* m_ssl;
    Clock::time_point m_deadline;
    size_t m_budget;
};

// The worker's own connection, for the handlers' busy mark.
thread_local CDeadlineStream* t_stream = nullptr;
thread_local bool* t_busy = nullptr;

}  // namespace

CBoundedHttpServer::CBoundedHttpServer(HttpLimits limits) : m_limits(limits) {
    // A worker per admitted connection and a few more, so an admitted connection never waits for a thread.
    const size_t workers = m_limits.m_maxConnections + 8;
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    set_payload_max_length(m_limits.m_maxBodyBytes);  // bodies without a length (chunked) stop there too
    // A body announced above the limit is refused before a byte of it is read.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // No client of this server sends chunked bodies; a length up front lets a big one be refused unread.
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content("{\"error\":\"a body needs a Content-Length\"}", "application/json");
            return HandlerResponse::Handled;
        }
        const std::string length = req.get_header_value("Content-Length");
        if (length.empty()) return HandlerResponse::Unhandled;
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(length.c_str(), &end, 10);
        if (*end == '\0' && errno == 0 && value <= m_limits.m_maxBodyBytes) return HandlerResponse::Unhandled;
        res.status = 413;
        res.set_content("{\"error\":\"request body too large\"}", "application/json");
        return HandlerResponse::Handled;
    });
}

CBoundedHttpServer::~CBoundedHttpServer() {
    if (m_tls) SSL_CTX_free(m_tls);
}

bool CBoundedHttpServer::UseTls(const std::string& certFile, const std::string& keyFile, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "TLS: " + TlsError();
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
        error = "TLS certificate " + certFile + ": " + TlsError();
    } else if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = "TLS key " + keyFile + ": " + TlsError();
    } else if (SSL_CTX_check_private_key(ctx) != 1) {
        error = "TLS key " + keyFile + " does not belong to " + certFile;
    } else {
        if (m_tls) SSL_CTX_free(m_tls);
        m_tls = ctx;
        return true;
    }
    SSL_CTX_free(ctx);
    return false;
}

httplib::Server::Handler CBoundedHttpServer::Busy(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        if (t_busy) {
            std::lock_guard lock(m_mutex);
            *t_busy = true;
        }
        // The request is in: the answer gets a fresh span of time of its own.
        if (t_stream) t_stream->SetDeadline(Clock::now() + m_limits.m_requestTime);
        handler(req, res);
    };
}

void CBoundedHttpServer::Get(const std::string& pattern, Handler handler) {
    httplib::Server::Get(pattern, Busy(std::move(handler)));
}

void CBoundedHttpServer::Post(const std::string& pattern, Handler handler) {
    httplib::Server::Post(pattern, Busy(std::move(handler)));
}

bool CBoundedHttpServer::Admit(Connection& connection) {
    std::lock_guard lock(m_mutex);
    if (m_open.size() >= m_limits.m_maxConnections) {
        const auto idle = std::find_if(m_open.begin(), m_open.end(), [](const Connection* c) { return !c->m_busy; });
        if (idle == m_open.end()) return false;
        // Its worker wakes from its wait and ends; the descriptor stays its worker's to close.
        ::shutdown((*idle)->m_fd, SHUT_RDWR);
        m_open.erase(idle);
    }
    m_open.push_back(&connection);
    return true;
}

void CBoundedHttpServer::Release(Connection& connection) {
    std::lock_guard lock(m_mutex);
    m_open.remove(&connection);
}

void CBoundedHttpServer::WidenBacklog() {
    if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);  // Linux takes a new backlog this way
}

void CBoundedHttpServer::DropAll() {
    std::lock_guard lock(m_mutex);
    for (Connection* c : m_open) ::shutdown(c->m_fd, SHUT_RDWR);
}

size_t CBoundedHttpServer::OpenConnections() {
    std::lock_guard lock(m_mutex);
    return m_open.size();
}

bool CBoundedHttpServer::process_and_close_socket(socket_t sock) {
    const auto deadline = Clock::now() + m_limits.m_requestTime;
    Connection connection{sock};
    bool ok = false;
    if (Admit(connection)) {
        const int flags = ::fcntl(sock, F_GETFL);
        ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
        SSL* ssl = nullptr;
        if (m_tls) {
            ssl = SSL_new(m_tls);
            if (ssl) SSL_set_fd(ssl, sock);
        }
        CDeadlineStream stream(sock, ssl, deadline, m_limits.m_maxRequestBytes);
        if (!m_tls || (ssl && stream.Handshake())) {
            t_stream = &stream;
            t_busy = &connection.m_busy;
            bool closed = false;
            ok = process_request(stream, true, closed, nullptr);
            t_stream = nullptr;
            t_busy = nullptr;
        }
        if (ssl) {
            if (ok) SSL_shutdown(ssl);  // one close_notify, not waited for
            SSL_free(ssl);
        }
        ERR_clear_error();  // OpenSSL's error queue is per thread; the next connection starts clean
        if (ok) {
            // A refused body may still be on its way: closing with it unread would reset the connection, and
            // the peer could lose the answer. The answer is sent; what follows is read and dropped, briefly.
            ::shutdown(sock, SHUT_WR);
            const auto until = std::min(Clock::now() + std::chrono::milliseconds(200), deadline);
            char discard[4096];
            for (size_t drained = 0; drained < 64 * 1024;) {
                CDeadlineStream tail(sock, nullptr, until, sizeof discard);
                const ssize_t n = tail.read(discard, sizeof discard);
                if (n <= 0) break;
                drained += size_t(n);
            }
        }
        Release(connection);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace zq::server
