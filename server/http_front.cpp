/*
 * Answers HTTP requests on httplib's threads, beside the loop thread that runs the friend server.
 * Listen registers the handlers, binds, starts the thread and returns once the server is running;
 * Stop ends it and joins the thread. A sign-in turns an account and password into a ticket, which
 * goes into the table shared with the friend server and then into storage. Storage calls hold
 * m_storageMutex because handlers can run at the same time, while the configuration text is built
 * in the constructor and only read afterwards.
 */
#include "server/http_front.h"

#include <httplib.h>

#include <chrono>
#include <ctime>

#include "platform/gbk_text.h"
#include "server/password_hash.h"

namespace zq::server {

namespace {
// One pass over the input, so the & of an inserted entity is not escaped again: a&b becomes
// a&amp;b. Apostrophes pass unchanged, which is fine inside the double-quoted attributes built
// below.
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
// The text goes in as it is, so it must hold no quotes, backslashes or control characters; the
// callers pass fixed literals.
std::string JsonError(const std::string& text) { return "{\"error\":\"" + text + "\"}"; }
}  // namespace

std::string ServerConfigXml(const ConfigDocument& doc) {
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<FriendSrvConfig>\n<FriendSrv Server_id=\"1\" ip=\"" +
           XmlAttribute(doc.m_host) + "\" port=\"" + std::to_string(doc.m_port) +
           "\" tailid=\"0,1,2,3,4,5,6,7,8,9\" p2psrvip=\"" + XmlAttribute(doc.m_rendezvousHost) +
           "\" p2psrvport=\"" + std::to_string(doc.m_rendezvousPort) + "\"/>\n</FriendSrvConfig>\n";
}

CHttpFront::CHttpFront(IStorage& storage, CTicketTable& tickets, const CServerCounters& counters, ConfigDocument doc)
    : m_storage(storage), m_tickets(tickets), m_counters(counters), m_configXml(ServerConfigXml(doc)) {}

CHttpFront::~CHttpFront() { Stop(); }

void CHttpFront::SignIn(const std::string& account, const std::string& password, int& status, std::string& body) {
    const int64_t now = std::time(nullptr);
    const std::string key = "account:" + account;
    // The limit is checked before the storage lookup and the costly hash, so a limited account
    // causes neither. The counter is kept per account, not per client address.
    if (account.empty() || m_tickets.Limited(key, now)) {
        status = account.empty() ? 400 : 429;
        body = JsonError(account.empty() ? "account missing" : "too many failed sign-ins; wait a minute");
        return;
    }
    std::optional<UserRecord> user;
    {
        // The lock covers the lookup alone; holding it during the slow hash check would make
        // sign-ins wait for one another.
        std::lock_guard lock(m_storageMutex);
        user = m_storage.FindUserByAccount(Utf8ToGbk(account));
    }
    // An unknown account costs a hash check too, so the answer time does not tell which accounts exist.
    static const std::string dummy = HashPassword("not a password");
    // The hash check stands left of && so that it also runs when no user was found.
    const bool ok = VerifyPassword(user ? user->m_passwordHash : dummy, password) && user;
    if (!ok) {
        m_tickets.RecordFailure(key, now);
        status = 403;
        body = JsonError("wrong account or password");
        return;
    }
    const uint32_t ticket = m_tickets.Issue(user->m_userId, now);
    {
        // The stored copy lets Serve restore the ticket after a restart.
        std::lock_guard lock(m_storageMutex);
        m_storage.SaveTicket({user->m_userId, ticket, now});
    }
    status = 200;
    body = "{\"user_id\":" + std::to_string(user->m_userId) + ",\"ticket\":" + std::to_string(ticket) + "}";
}

bool CHttpFront::Listen(const std::string& host, uint16_t port, std::string& error) {
    m_server = std::make_unique<httplib::Server>();
    // Clients put the absolute URL in the request line, so the path may start with the scheme and host.
    m_server->Get(R"(.*/FriendSrvConfig\.xml)", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_configXml, "text/xml");
    });
    m_server->Post("/hall/login", [this](const httplib::Request& req, httplib::Response& res) {
        int status = 500;
        std::string body;
        SignIn(req.get_param_value("account"), req.get_param_value("password"), status, body);
        res.status = status;
        res.set_content(body, "application/json");
    });
    m_server->Get("/stats", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_counters.ToJson(), "application/json");
    });
    int bound = 0;
    if (port == 0) {
        bound = m_server->bind_to_any_port(host.c_str());
    } else if (m_server->bind_to_port(host.c_str(), port)) {
        bound = port;
    }
    // Covers both ways to fail: bound stays 0 when the fixed port is refused, and bind_to_any_port
    // returns a negative value.
    if (bound <= 0) {
        error = "HTTP listen on " + host + ":" + std::to_string(port) + " failed";
        return false;
    }
    m_port = uint16_t(bound);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is lost on a server whose loop has not started yet, and the join at shutdown would then wait
    // for ever: "ready" is printed only once the HTTP front really serves.
    for (int waited = 0; !m_server->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!m_server->is_running()) {
        error = "HTTP server on " + host + ":" + std::to_string(m_port) + " did not start";
        Stop();
        return false;
    }
    return true;
}

// Can be called again, or before Listen: a null server is skipped and a joined thread is no longer
// joinable. Serve calls it and the destructor calls it once more.
void CHttpFront::Stop() {
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace zq::server
