#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zq::hall {

// A server URL as zq-hall takes it: http[s]://host[:port][/prefix]; no scheme means http.
struct ServerUrl {
    std::string m_schemeHostPort;  // "http://127.0.0.1:7080", for the HTTP client
    std::string m_prefix;          // "" or "/prefix", without a trailing '/'
};
std::optional<ServerUrl> ParseServerUrl(const std::string& url);

// The answer of POST <prefix>/hall/login (form fields account and password).
struct HallLoginResult {
    bool m_ok = false;
    int32_t m_userId = 0;
    uint32_t m_ticket = 0;  // the hall value of HallHello; secret: never printed
    std::string m_error;    // why it failed, fit for printing
};
// Over https the server's certificate must chain to the CA certificates in `caFile` (PEM) and name the host;
// without a file, to the system's CAs.
HallLoginResult HallLogin(const ServerUrl& server, const std::string& account, const std::string& password,
                          const std::string& caFile = "");

}  // namespace zq::hall
