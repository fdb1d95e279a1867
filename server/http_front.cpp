#include "server/http_front.h"

#include <arpa/inet.h>

#include <chrono>
#include <ctime>
#include <semaphore>

#include "platform/gbk_text.h"
#include "server/bounded_http_server.h"
#include "server/password_hash.h"

namespace zq::server {

namespace {
std::string XmlAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
std::string JsonError(const std::string& text) { return "{\"error\":\"" + text + "\"}"; }

// Each password check takes 64 MiB for a moment: a few at a time, however many sign-ins wait.
std::counting_semaphore<4> g_hashSlots(4);
}  // namespace

bool PlainSignInAllowed(const std::string& localAddress, bool allowedAnywhere) {
    if (allowedAnywhere) return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, localAddress.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, localAddress.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // An IPv4 loopback address reached through an IPv6 socket.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string ServerConfigXml(const ConfigDocument& doc) {
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<FriendSrvConfig>\n<FriendSrv Server_id=\"1\" ip=\"" +
           XmlAttribute(doc.m_host) + "\" port=\"" + std::to_string(doc.m_port) +
           "\" tailid=\"0,1,2,3,4,5,6,7,8,9\" p2psrvip=\"" + XmlAttribute(doc.m_rendezvousHost) +
           "\" p2psrvport=\"" + std::to_string(doc.m_rendezvousPort) + "\"/>\n</FriendSrvConfig>\n";
}

CHttpFront::CHttpFront(IStorage& storage, CTicketTable& tickets, const CServerCounters& counters, ConfigDocument doc)
    : m_storage(storage), m_tickets(tickets), m_counters(counters), m_configXml(ServerConfigXml(doc)) {}

CHttpFront::~CHttpFront() { Stop(); }

void CHttpFront::SignIn(const std::string& account, const std::string& password, const std::string& source,
                        int& status, std::string& body) {
    const int64_t now = std::time(nullptr);
    const std::string key = "account:" + account;
    if (account.empty()) {
        status = 400;
        body = JsonError("account missing");
        return;
    }
    // Counted as a failure before the check, so parallel attempts cannot pass the limit while hashes run.
    if (!m_tickets.BeginAttempt(source, key, now)) {
        status = 429;
        body = JsonError("too many failed sign-ins; wait a minute");
        return;
    }
    std::optional<UserRecord> user;
    {
        std::lock_guard lock(m_storageMutex);
        user = m_storage.FindUserByAccount(Utf8ToGbk(account));
    }
    // An unknown account costs a hash check too, so the answer time does not tell which accounts exist.
    static const std::string dummy = HashPassword("not a password");
    g_hashSlots.acquire();
    const bool ok = VerifyPassword(user ? user->m_passwordHash : dummy, password) && user;
    g_hashSlots.release();
    if (!ok) {
        status = 403;
        body = JsonError("wrong account or password");
        return;
    }
    m_tickets.AttemptSucceeded(source, key);
    const uint32_t ticket = m_tickets.Issue(user->m_userId, now);
    {
        std::lock_guard lock(m_storageMutex);
        m_storage.SaveTicket({user->m_userId, ticket, now});
    }
    status = 200;
    body = "{\"user_id\":" + std::to_string(user->m_userId) + ",\"ticket\":" + std::to_string(ticket) + "}";
}

void CHttpFront::Route(CBoundedHttpServer& server, bool tls) {
    // Clients put the absolute URL in the request line, so the path may start with the scheme and host.
    server.Get(R"(.*/FriendSrvConfig\.xml)", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_configXml, "text/xml");
    });
    server.Post("/hall/login", [this, tls](const httplib::Request& req, httplib::Response& res) {
        int status = 500;
        std::string body;
        if (!tls && !PlainSignInAllowed(req.local_addr, m_plainSignInAnywhere)) {
            // Refused before the password is looked at: it has crossed the network in the clear already.
            status = 403;
            body = JsonError("sign in over HTTPS: plain HTTP sign-ins are served on loopback only");
        } else {
            SignIn(req.get_param_value("account"), req.get_param_value("password"), req.remote_addr, status, body);
        }
        res.status = status;
        res.set_content(body, "application/json");
    });
    server.Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_counters.ToJson(), "application/json");
    });
}

bool CHttpFront::Start(Endpoint& endpoint, const std::string& host, uint16_t port, uint16_t& bound,
                       std::string& error) {
    CBoundedHttpServer& server = *endpoint.m_server;
    const std::string what = std::string(server.IsTls() ? "HTTPS" : "HTTP");
    int result = 0;
    if (port == 0) {
        result = server.bind_to_any_port(host.c_str());
    } else if (server.bind_to_port(host.c_str(), port)) {
        result = port;
    }
    if (result <= 0) {
        error = what + " listen on " + host + ":" + std::to_string(port) + " failed";
        return false;
    }
    bound = uint16_t(result);
    server.WidenBacklog();
    endpoint.m_thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() is lost on a server whose loop has not started yet, and the join at shutdown would then wait
    // for ever: "ready" is printed only once the HTTP front really serves.
    for (int waited = 0; !server.is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server.is_running()) {
        error = what + " server on " + host + ":" + std::to_string(bound) + " did not start";
        Stop();
        return false;
    }
    return true;
}

bool CHttpFront::Listen(const std::string& host, uint16_t port, std::string& error) {
    m_plain.m_server = std::make_unique<CBoundedHttpServer>(HttpLimits{.m_requestTime = m_requestTime});
    Route(*m_plain.m_server, false);
    return Start(m_plain, host, port, m_port, error);
}

bool CHttpFront::ListenTls(const std::string& host, uint16_t port, const std::string& certFile,
                           const std::string& keyFile, std::string& error) {
    m_tls.m_server = std::make_unique<CBoundedHttpServer>(HttpLimits{.m_requestTime = m_requestTime});
    if (!m_tls.m_server->UseTls(certFile, keyFile, error)) return false;
    Route(*m_tls.m_server, true);
    return Start(m_tls, host, port, m_tlsPort, error);
}

void CHttpFront::Stop() {
    for (Endpoint* e : {&m_plain, &m_tls}) {
        if (!e->m_server) continue;
        e->m_server->stop();
        // The listen thread ends once its workers do; a connection admitted after a drop is dropped too.
        while (e->m_thread.joinable() && e->m_server->is_running()) {
            e->m_server->DropAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (e->m_thread.joinable()) e->m_thread.join();
    }
}

}  // namespace zq::server
