#pragma once
// cpp-httplib's server with the bounds a public port needs: each connection carries one request, which must
// arrive whole (TLS handshake, head and body) within a deadline and within a byte budget; the number of open
// connections is bounded, a new one pushing out the oldest that has not finished its request yet; a body
// announced above the limit is refused before it is read. Optionally speaks TLS (OpenSSL) on the same terms.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace zq::server {

struct HttpLimits {
    std::chrono::milliseconds m_requestTime{10000};  // from the accept to the last byte of the body
    size_t m_maxRequestBytes = 16 * 1024;            // head and body together
    size_t m_maxBodyBytes = 4 * 1024;
    size_t m_maxConnections = 64;
};

class CBoundedHttpServer : public httplib::Server {
public:
    explicit CBoundedHttpServer(HttpLimits limits);
    ~CBoundedHttpServer() override;

    // Serves TLS with this certificate chain and key (PEM files); false with `error` set when they do not load.
    bool UseTls(const std::string& certFile, const std::string& keyFile, std::string& error);
    bool IsTls() const { return m_tls != nullptr; }

    // Handlers are registered through these, so the connection counts as busy (no longer droppable as idle)
    // once its whole request has arrived.
    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);

    // After bind_to_port: cpp-httplib listens with a backlog of 5, which drops the connects of a burst.
    void WidenBacklog();

    // Ends every open connection now (at shutdown: no worker waits for a slow peer's deadline).
    void DropAll();
    size_t OpenConnections();

private:
    struct Connection {
        int m_fd;
        bool m_busy = false;
    };

    bool process_and_close_socket(socket_t sock) override;
    Handler Busy(Handler handler);
    // Registers a new connection, dropping the oldest idle one when the table is full; false when every
    // open connection is busy (the new one is then refused).
    bool Admit(Connection& connection);
    void Release(Connection& connection);

    HttpLimits m_limits;
    SSL_CTX* m_tls = nullptr;
    std::mutex m_mutex;
    std::list<Connection*> m_open;  // oldest first
};

}  // namespace zq::server
