#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zq::test {

// A raw loopback TCP server that answers every connection with a scripted byte string and records
// the request bytes it got (up to the blank line). With holdOpen it keeps the connection open
// after answering, like a stalled server, until the object goes.
class CScriptedHttpServer {
public:
    explicit CScriptedHttpServer(std::string response, bool holdOpen = false);
    ~CScriptedHttpServer();
    CScriptedHttpServer(const CScriptedHttpServer&) = delete;
    CScriptedHttpServer& operator=(const CScriptedHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
    std::vector<std::string> Requests() const;

private:
    void Serve();
    void Answer(int fd);

    std::string m_response;
    bool m_holdOpen;
    int m_listenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace zq::test
