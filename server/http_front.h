#pragma once
// The HTTP side of the server (its own threads): the server-configuration document, the hall's sign-in
// (account and password → a ticket) and the counters; the same routes over HTTPS when a certificate is given.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_counters.h"
#include "server/storage.h"
#include "server/ticket_table.h"

namespace zq::server {

class CBoundedHttpServer;

struct ConfigDocument {
    std::string m_host;  // what clients connect to
    uint16_t m_port = 0;
    std::string m_rendezvousHost;
    uint16_t m_rendezvousPort = 0;
};

// The document's text, as served.
std::string ServerConfigXml(const ConfigDocument& doc);

// Whether a sign-in that came over plain HTTP to `localAddress` (the address the connection reached) may be
// served: the password crosses the network in the clear unless the address is a loopback one.
bool PlainSignInAllowed(const std::string& localAddress, bool allowedAnywhere);

class CHttpFront {
public:
    // `storage` is this front's own instance (the loop thread has another); calls to it are serialised here.
    CHttpFront(IStorage& storage, CTicketTable& tickets, const CServerCounters& counters, ConfigDocument doc);
    ~CHttpFront();

    // Plain sign-ins on non-loopback addresses are refused unless allowed here (before Listen).
    void AllowPlainSignIn(bool allowed) { m_plainSignInAnywhere = allowed; }
    // How long a connection may take to deliver its whole request (before Listen; 10 s unless set).
    void SetRequestTime(std::chrono::milliseconds time) { m_requestTime = time; }
    bool Listen(const std::string& host, uint16_t port, std::string& error);
    // The HTTPS port, with the certificate chain and key of these PEM files.
    bool ListenTls(const std::string& host, uint16_t port, const std::string& certFile, const std::string& keyFile,
                   std::string& error);
    uint16_t Port() const { return m_port; }
    uint16_t TlsPort() const { return m_tlsPort; }
    void Stop();

private:
    struct Endpoint {
        std::unique_ptr<CBoundedHttpServer> m_server;
        std::thread m_thread;
    };
    void Route(CBoundedHttpServer& server, bool tls);
    bool Start(Endpoint& endpoint, const std::string& host, uint16_t port, uint16_t& bound, std::string& error);
    void SignIn(const std::string& account, const std::string& password, const std::string& source, int& status,
                std::string& body);

    IStorage& m_storage;
    std::mutex m_storageMutex;
    CTicketTable& m_tickets;
    const CServerCounters& m_counters;
    std::string m_configXml;
    bool m_plainSignInAnywhere = false;
    std::chrono::milliseconds m_requestTime{10000};
    Endpoint m_plain;
    Endpoint m_tls;
    uint16_t m_port = 0;
    uint16_t m_tlsPort = 0;
};

}  // namespace zq::server
