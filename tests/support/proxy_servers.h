#pragma once
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace zq::test {

// A loopback port that was free a moment ago (for servers that take their port from a config).
uint16_t PickFreeLoopbackPort();
// Connects to 127.0.0.1:port in a bounded loop until something accepts: readiness of a started server.
bool WaitForLoopbackPort(uint16_t port, int attempts = 500);
bool IsExecutable(const char* path);

// Listening TCP socket on 127.0.0.1 with a kernel-chosen port.
class CLoopbackListener {
public:
    explicit CLoopbackListener(int receiveBuffer = 0);  // receiveBuffer > 0: SO_RCVBUF of accepted sockets
    ~CLoopbackListener();
    uint16_t Port() const { return m_port; }
    int Fd() const { return m_fd; }
    // Waits at most waitMs for a connection; -1 when none came.
    int Accept(int waitMs = 5000);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Echoes every byte of every connection back, on a thread of its own.
class CEchoServer {
public:
    CEchoServer();
    ~CEchoServer();
    uint16_t Port() const { return m_listener.Port(); }
    int Accepted() const { return m_accepted; }

private:
    void Run();
    CLoopbackListener m_listener;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// A peer that plays a fixed script on the first connection it accepts and records every byte it
// read: the fake proxy for exact wire bytes and for replies a real proxy never gives.
class CScriptedPeer {
public:
    struct Step {
        enum Kind { kRead, kReadUntil, kWrite, kPause, kClose, kReset, kEcho } kind;
        size_t count = 0;   // kRead: bytes to read (fewer when the client ends first); kPause: ms
        std::string bytes;  // kWrite: what to send; kReadUntil: the text that ends the read
    };
    static Step Read(size_t n) { return {Step::kRead, n, {}}; }
    static Step ReadUntil(std::string end) { return {Step::kReadUntil, 0, std::move(end)}; }
    static Step Write(std::string bytes) { return {Step::kWrite, 0, std::move(bytes)}; }
    // Lets what was written so far leave as a segment of its own before the next write.
    static Step Pause(size_t ms) { return {Step::kPause, ms, {}}; }
    static Step Close() { return {Step::kClose, 0, {}}; }
    static Step Reset() { return {Step::kReset, 0, {}}; }  // abortive close: the client sees a reset
    static Step Echo() { return {Step::kEcho, 0, {}}; }

    explicit CScriptedPeer(std::vector<Step> script);
    ~CScriptedPeer();
    uint16_t Port() const { return m_listener.Port(); }
    // Waits for the script to end (at most waitMs); then Received() is complete.
    bool Finish(int waitMs = 5000);
    std::string Received();

private:
    void Run();
    bool WaitReadable(int fd);
    CLoopbackListener m_listener;
    std::vector<Step> m_script;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::string m_received;
    std::thread m_thread;
};

// A loopback port that never answers a connection attempt, as behind a firewall that drops
// packets: its accept queue is kept full, so the kernel drops further SYNs.
class CDroppingListener {
public:
    CDroppingListener();
    ~CDroppingListener();
    uint16_t Port() const { return m_port; }
    // Whether a probe connect indeed went unanswered (some kernels may not drop).
    bool Drops() const { return m_drops; }

private:
    int m_fd = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
    bool m_drops = false;
};

// A child process started by a test and stopped (SIGTERM, then waited for) by it.
class CServerProcess {
public:
    CServerProcess() = default;
    ~CServerProcess() { Stop(); }
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    void Stop();
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// A throwaway system account for servers that check system passwords; removed again.
class CSystemUser {
public:
    CSystemUser() = default;
    ~CSystemUser();
    // Needs root; false (with the reason in `why`) otherwise.
    bool Create(const std::string& name, const std::string& password, std::string* why);
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

// Dante (danted) as a SOCKS4/SOCKS5 server on loopback, run as the current user.
class CDanteServer {
public:
    static constexpr const char* kBinary = "/usr/sbin/danted";
    // socksMethod: "none" or "username" (system accounts).
    bool Start(const std::string& socksMethod, std::string* why);
    uint16_t Port() const { return m_port; }
    std::string Log() const { return m_dir.Read("danted.log"); }

private:
    CTempFolder m_dir;
    CServerProcess m_process;
    uint16_t m_port = 0;
};

// tinyproxy as an HTTP CONNECT proxy on loopback that allows CONNECT to one port only.
class CTinyProxy {
public:
    static constexpr const char* kBinary = "/usr/bin/tinyproxy";
    // With a user, the proxy asks for Basic credentials.
    bool Start(uint16_t connectPort, const std::string& user, const std::string& password, std::string* why);
    uint16_t Port() const { return m_port; }
    std::string Log() const { return m_dir.Read("tinyproxy.log"); }

private:
    CTempFolder m_dir;
    CServerProcess m_process;
    uint16_t m_port = 0;
};

}  // namespace zq::test
