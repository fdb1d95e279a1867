#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

// Its own namespace: proxy_servers.h already has a zq::test::CServerProcess (for the proxy daemons).
namespace zq::test::e2e {

// A real zq-server on loopback: its own data folder, users made with the command-line tools, `serve` on
// ports the system picks, HTTP sign-in and counters. The destructor kills whatever is still running.
class CServerProcess {
public:
    struct HttpLoginResult {
        int status = 0;  // HTTP status, 0 when no answer came
        int32_t userId = 0;
        int32_t ticket = 0;  // the 32-bit ticket as the LoginRequest carries it
        std::string body;
    };
    struct ToolResult {
        int exitCode = -1;
        std::string output;  // standard output
        std::string errors;  // standard error
    };

    CServerProcess();
    ~CServerProcess();
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;

    // $ZQ_BINARY_DIR/server/zq-server (without the variable, in the test executable's build folder), or
    // empty when it is not there.
    static std::string BinaryPath();

    // Runs `zq-server <args...>` to the end (the data folder is not added on its own).
    ToolResult RunTool(const std::vector<std::string>& args) const;
    // add-user; the new id, 0 on failure (the tool's output then sits in LastToolErrors()).
    int32_t AddUser(const std::string& account, const std::string& password, const std::string& nickname,
                    int face = 0, int member = 0, int gender = 0);
    bool Befriend(int32_t a, int32_t b);

    // `serve` with port 0s and then the options given here (a later option wins: "--port N" pins a port,
    // "--no-udp" closes the UDP friend port); true once the ready line came (within 10 s).
    bool Start();
    void SetServeOptions(std::vector<std::string> options) { m_serveOptions = std::move(options); }
    // The address the server binds and names in its configuration document, and the tests reach it at.
    void SetHost(std::string host) { m_host = std::move(host); }
    const std::string& Host() const { return m_host; }
    // The ports of the last start, as options: a restart with them keeps the clients' addresses valid.
    std::vector<std::string> SamePorts() const {
        return {"--port", std::to_string(m_tcpPort), "--rendezvous-port", std::to_string(m_rendezvousPort),
                "--http-port", std::to_string(m_httpPort)};
    }
    // SIGTERM, then waits (10 s at most); the exit code, 128 + signal for a killed process, -1 when it
    // did not end (it is then killed).
    int Stop();
    void Kill9();
    // Stops a running server, then serves again on the same data folder (new ports).
    bool Restart();
    bool Running() const { return m_pid > 0; }

    int TcpPort() const { return m_tcpPort; }
    int UdpPort() const { return m_udpPort; }
    int RendezvousPort() const { return m_rendezvousPort; }
    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }  // 0 unless started with a certificate
    const std::string& ReadyLine() const { return m_readyLine; }

    HttpLoginResult HttpLogin(const std::string& account, const std::string& password) const;
    // GET /stats: every numeric member of the JSON object; empty when it could not be read.
    std::map<std::string, int64_t> Stats() const;

    const std::string& DataPath() const { return m_dataPath; }  // ends with '/'
    void WriteDataFile(const std::string& name, const std::string& content) const;
    // What the server wrote so far, for failure messages.
    std::string Diagnostics() const;
    const std::string& LastToolErrors() const { return m_lastToolErrors; }

private:
    int WaitExit(int timeoutMs);
    void JoinDrain();

    CTempFolder m_folder;
    std::string m_dataPath;
    std::string m_stderrPath;
    pid_t m_pid = -1;
    int m_stdout = -1;  // read end of the server's standard output
    std::thread m_drain;  // keeps reading the standard output after the ready line
    mutable std::mutex m_outputMutex;
    std::string m_output;
    std::string m_readyLine;
    std::string m_lastToolErrors;
    std::vector<std::string> m_serveOptions;
    std::string m_host = "127.0.0.1";
    int m_tcpPort = 0, m_udpPort = 0, m_rendezvousPort = 0, m_httpPort = 0, m_httpsPort = 0;
};

}  // namespace zq::test::e2e
