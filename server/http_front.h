#pragma once
// The HTTP side of the server (its own threads): the server-configuration document, the hall's sign-in
// (account and password → a ticket) and the counters.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_counters.h"
#include "server/storage.h"
#include "server/ticket_table.h"

namespace httplib {
class Server;
}

namespace zq::server {

struct ConfigDocument {
    std::string m_host;  // what clients connect to
    uint16_t m_port = 0;
    std::string m_rendezvousHost;
    uint16_t m_rendezvousPort = 0;
};

// The document's text, as served.
std::string ServerConfigXml(const ConfigDocument& doc);

class CHttpFront {
public:
    // `storage` is this front's own instance (the loop thread has another); calls to it are serialised here.
    CHttpFront(IStorage& storage, CTicketTable& tickets, const CServerCounters& counters, ConfigDocument doc);
    ~CHttpFront();

    bool Listen(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    void Stop();

private:
    void SignIn(const std::string& account, const std::string& password, int& status, std::string& body);

    IStorage& m_storage;
    std::mutex m_storageMutex;
    CTicketTable& m_tickets;
    const CServerCounters& m_counters;
    std::string m_configXml;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    uint16_t m_port = 0;
};

}  // namespace zq::server
