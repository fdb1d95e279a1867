#pragma once
// The zq-server under test: seeding, start, ready line, /proc figures, the HTTP counters, stop.
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zq::bench {

class CServerProcess {
public:
    explicit CServerProcess(std::string binary) : m_binary(std::move(binary)) {}
    ~CServerProcess();

    // Runs a command of the binary to its end; its output goes to `logPath`. Returns the exit code
    // (-1 when it could not run or was killed).
    int RunCommand(const std::vector<std::string>& arguments, const std::string& logPath) const;

    // Starts `serve` and waits (up to `timeoutSeconds`) for its ready line. False with `error` set.
    bool Start(const std::string& dataDir, const std::string& logPath, int timeoutSeconds, std::string& error);
    // SIGTERM, then waits up to `limitSeconds` (then SIGKILL). Returns the exit status text.
    std::string Stop(double limitSeconds = 20);

    bool Alive();
    pid_t Pid() const { return m_pid; }
    uint16_t TcpPort() const { return m_tcpPort; }
    uint16_t UdpPort() const { return m_udpPort; }
    uint16_t HttpPort() const { return m_httpPort; }

    // VmRSS in bytes, 0 when unreadable.
    uint64_t RssBytes() const;
    // utime + stime in seconds.
    double CpuSeconds() const;
    // Seconds its threads were runnable but waited for a CPU (other load on the machine), summed.
    double RunQueueWaitSeconds() const;

    // GET /stats; empty on failure.
    std::string Stats() const;
    // A counter of a flat JSON object, -1 when absent.
    static int64_t Counter(const std::string& json, const std::string& name);
    // Datagrams the kernel dropped for full UDP receive buffers, machine-wide (/proc/net/snmp).
    static uint64_t UdpReceiveBufferDrops();

    // The last lines the server printed on its standard output after the ready line.
    std::vector<std::string> RecentOutput();

private:
    void Drain(int fd);

    std::string m_binary;
    pid_t m_pid = -1;
    int m_status = 0;
    uint16_t m_tcpPort = 0, m_udpPort = 0, m_httpPort = 0;
    std::thread m_drain;
    std::mutex m_outputMutex;
    std::deque<std::string> m_output;
};

}  // namespace zq::bench
