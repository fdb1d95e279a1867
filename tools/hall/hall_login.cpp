/*
 * Checks and splits the server URL, then signs in with one HTTP form post and turns the JSON
 * answer into a user id and ticket. ParseServerUrl does the checking up front, so HallLogin can
 * join scheme, host and prefix without looking at them again. Every failure in HallLogin leaves
 * m_ok false and puts a printable reason in m_error.
 */
#include "hall_login.h"

#include <httplib.h>

#include "flat_json.h"

namespace zq::hall {

std::optional<ServerUrl> ParseServerUrl(const std::string& url) {
    std::string scheme = "http";
    std::string rest = url;
    if (const size_t colon = url.find("://"); colon != std::string::npos) {
        scheme = url.substr(0, colon);
        rest = url.substr(colon + 3);
    }
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    if (hostPort.empty() || hostPort.find_first_of("?#@ ") != std::string::npos) return std::nullopt;
    if (const size_t colon = hostPort.rfind(':'); colon != std::string::npos) {
        const std::string port = hostPort.substr(colon + 1);
        // The length and digit tests come first because std::stoi throws on text without digits or
        // on numbers too large for int; five digits always convert.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) == 0 || std::stoi(port) > 65535)
            return std::nullopt;
    }
    ServerUrl server;
    server.m_schemeHostPort = scheme + "://" + hostPort;
    // A URL ending in "/" must give the same path as one without it, since "/hall/login" is
    // appended with its own slash.
    if (slash != std::string::npos) server.m_prefix = rest.substr(slash);
    while (!server.m_prefix.empty() && server.m_prefix.back() == '/') server.m_prefix.pop_back();
    return server;
}

HallLoginResult HallLogin(const ServerUrl& server, const std::string& account, const std::string& password,
                          const std::string& caFile) {
    HallLoginResult result;
    httplib::Client client(server.m_schemeHostPort);
    // The password goes only to a server whose certificate checks out.
    client.enable_server_certificate_verification(true);
    if (!caFile.empty()) client.set_ca_cert_path(caFile.c_str());
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_write_timeout(10);
    const httplib::Params form{{"account", account}, {"password", password}};
    const std::string path = server.m_prefix + "/hall/login";
    const auto answer = client.Post(path, form);  // application/x-www-form-urlencoded
    // No answer at all means a transport failure; an HTTP refusal still counts as an answer and is
    // handled by status below.
    if (!answer) {
        result.m_error = "cannot reach " + server.m_schemeHostPort + path + ": " + httplib::to_string(answer.error());
        if (answer.error() == httplib::Error::SSLServerVerification)
            result.m_error += " (the server's certificate is not signed by " +
                              (caFile.empty() ? std::string("a CA this system trusts") : caFile) + ")";
        return result;
    }
    const auto json = ParseFlatJson(answer->body);
    if (answer->status == 200) {
        const auto userId = json ? JsonU32(*json, "user_id") : std::nullopt;
        const auto ticket = json ? JsonU32(*json, "ticket") : std::nullopt;
        // Status 200 alone is not enough: a body that is not flat JSON, or lacks either number,
        // leaves the result failed.
        if (!userId || !ticket) {
            result.m_error = "the login answer holds no user_id and ticket";
            return result;
        }
        result.m_ok = true;
        result.m_userId = int32_t(*userId);
        result.m_ticket = *ticket;
        return result;
    }
    // The error text is optional, so a refusal with another kind of body still reports its HTTP
    // status.
    const auto error = json ? JsonString(*json, "error") : std::nullopt;
    result.m_error = "login refused (HTTP " + std::to_string(answer->status) + ")";
    if (error) {
        std::string text = *error;
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // one line, whatever the server wrote
        result.m_error += ": " + text;
    }
    return result;
}

}  // namespace zq::hall
