// Chat-line latency from send to display: client A gets `say B TEXT` on its standard input, client B prints
// the `chat-line:` line; both are zq-text processes signed in by their own zq-hall, through a real zq-server
// on loopback. Three runs: the server's UDP port closed (both clients on TCP), the UDP channel, and a peer
// connection. Each line is filed by the server's `relayed` counter: a line the server did not relay went
// over a peer connection. In the TCP and UDP runs the clients are given a configuration whose rendezvous
// server never answers, so no peer connection can take the lines over (one that does anyway fails the run);
// the peer run has the real one and counts the lines once the peer connection carries them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/headline.h"

namespace zq::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLinesPerTransport = 300;
// One line in flight at a time, sent at most every period.
constexpr int kPeriodMsTcp = 10;
constexpr int kPeriodMsUdp = 50;
constexpr int kLineTimeoutMs = 3000;   // a line not shown by then counts as lost
constexpr int kRunLimitSeconds = 60;   // per server run, after the warm-up
// The peer connection takes the lines over about ten seconds after the presence (the announcement timer).
constexpr int kPeerWaitSeconds = 30;
constexpr int kMinLines = 100;         // fewer give no 99th percentile

enum class RunKind { kTcp, kUdp, kPeer };

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string Binary(const char* relative) { return std::string(ZQ_BENCH_BINARY_DIR) + "/" + relative; }

// A child in a process group of its own; stdin and stdout are pipes when asked, else /dev/null and a file.
class CChild {
public:
    CChild() = default;
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;
    ~CChild() { Stop(); }

    bool Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& logPath, bool pipeStdin, bool pipeStdout) {
        int in[2] = {-1, -1}, out[2] = {-1, -1};
        if (pipeStdin && ::pipe2(in, O_CLOEXEC) != 0) return false;
        if (pipeStdout && ::pipe2(out, O_CLOEXEC) != 0) return false;
        m_pid = ::fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            ::setsid();
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(pipeStdin ? in[0] : null, 0);
            ::dup2(pipeStdout ? out[1] : log, 1);
            ::dup2(log, 2);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (pipeStdin) {
            ::close(in[0]);
            m_stdin = in[1];
        }
        if (pipeStdout) {
            ::close(out[1]);
            m_stdout = out[0];
            ::fcntl(m_stdout, F_SETFL, O_NONBLOCK);
        }
        return true;
    }

    bool Write(const std::string& line) {
        return m_stdin >= 0 && ::write(m_stdin, line.data(), line.size()) == ssize_t(line.size());
    }
    int StdoutFd() const { return m_stdout; }
    // Every line read is also appended here, for a look after the run.
    void SetTranscript(const std::string& path) { m_transcript = std::fopen(path.c_str(), "w"); }

    // Complete lines read so far (without waiting).
    std::vector<std::string> ReadLines() {
        std::vector<std::string> lines;
        char buffer[65536];
        ssize_t n;
        while (m_stdout >= 0 && (n = ::read(m_stdout, buffer, sizeof buffer)) > 0) m_partial.append(buffer, size_t(n));
        size_t start = 0, end;
        while ((end = m_partial.find('\n', start)) != std::string::npos) {
            lines.push_back(m_partial.substr(start, end - start));
            if (m_transcript) std::fprintf(m_transcript, "%s\n", lines.back().c_str()), std::fflush(m_transcript);
            start = end + 1;
        }
        m_partial.erase(0, start);
        return lines;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(-m_pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_transcript) std::fclose(m_transcript);
        m_transcript = nullptr;
        if (m_stdin >= 0) ::close(m_stdin);
        if (m_stdout >= 0) ::close(m_stdout);
        m_stdin = m_stdout = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_partial;
    FILE* m_transcript = nullptr;
};

// Runs a command to its end and gives its standard output (empty on failure).
std::string RunCommand(const std::vector<std::string>& argv) {
    CChild child;
    if (!child.Start(argv, {}, "/dev/null", false, true)) return {};
    std::string out;
    const auto start = Clock::now();
    while (MsSince(start) < 20000) {
        pollfd p{child.StdoutFd(), POLLIN, 0};
        ::poll(&p, 1, 100);
        char buffer[4096];
        const ssize_t n = ::read(child.StdoutFd(), buffer, sizeof buffer);
        if (n > 0) out.append(buffer, size_t(n));
        if (n == 0) break;
    }
    return out;
}

// The whole reply (status line, headers, body) to a GET on the server's HTTP port; empty on failure.
std::string HttpGet(int httpPort, const std::string& path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(httpPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == ssize_t(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    return reply;
}

// The server's `relayed` counter from /stats; -1 when it cannot be read.
long RelayedCount(int httpPort) {
    const std::string reply = HttpGet(httpPort, "/stats");
    const size_t at = reply.find("\"relayed\":");
    return at == std::string::npos ? -1 : std::atol(reply.c_str() + at + 10);
}

// Serves the server's configuration document with the rendezvous port pointed at a UDP socket that is never
// read: the clients find no rendezvous server, so they make no peer connection and every line goes over
// the friend server.
class CSilentRendezvousConfig {
public:
    ~CSilentRendezvousConfig() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listen >= 0) ::close(m_listen);
        if (m_silent >= 0) ::close(m_silent);
    }

    // The port it serves on; 0 with `error` set on failure.
    int Start(int serverHttpPort, std::string& error) {
        m_silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_silent < 0 || m_listen < 0 || ::bind(m_silent, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) {
            error = std::string("sockets for the configuration: ") + std::strerror(errno);
            return 0;
        }
        const std::string reply = HttpGet(serverHttpPort, "/cfg/FriendSrvConfig.xml");
        const size_t body = reply.find("\r\n\r\n");
        const std::string key = "p2psrvport=\"";
        const size_t at = reply.find(key);
        const size_t end = at == std::string::npos ? at : reply.find('"', at + key.size());
        if (reply.rfind("HTTP/1.", 0) != 0 || reply.find(" 200 ") == std::string::npos || body == std::string::npos ||
            end == std::string::npos) {
            error = "the server's configuration document has no rendezvous port";
            return 0;
        }
        m_document = reply.substr(body + 4);
        const size_t bodyAt = at - (body + 4) + key.size();
        m_document.replace(bodyAt, end - at - key.size(), std::to_string(Port(m_silent)));
        m_thread = std::thread([this] { Serve(); });
        return Port(m_listen);
    }

private:
    static int Port(int fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1) continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char buffer[2048];
            for (int i = 0; i < 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
                pollfd q{fd, POLLIN, 0};
                if (::poll(&q, 1, 100) != 1) continue;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, size_t(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                      std::to_string(m_document.size()) + "\r\nConnection: close\r\n\r\n" + m_document;
            if (::write(fd, reply.data(), reply.size()) != ssize_t(reply.size())) {
                // The client retries its download.
            }
            ::close(fd);
        }
    }

    int m_listen = -1, m_silent = -1;
    std::string m_document;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Users {
    std::string dataDir;
    int a = 0, b = 0;
};

struct Client {
    std::string folder;
    CChild text;
    CChild hall;
};

bool StartClient(Client& c, const std::string& root, const std::string& name, const std::string& account,
                 int httpPort, int configPort) {
    c.folder = root + name + "/";
    std::filesystem::create_directories(c.folder + "program");
    std::filesystem::create_directories(c.folder + "runtime");
    std::filesystem::create_directories(c.folder + "config");
    ::chmod((c.folder + "runtime").c_str(), 0700);
    std::ofstream(c.folder + "program/ZQ.ini")
        << "[common]\nSrvConfigXml=http://127.0.0.1:" << configPort << "/cfg\n";
    const std::map<std::string, std::string> env{{"ZQ_PROGRAM_FOLDER", c.folder + "program"},
                                                 {"ZQ_RUNTIME_DIR", c.folder + "runtime"},
                                                 {"XDG_CONFIG_HOME", c.folder + "config"},
                                                 {"XDG_DATA_HOME", c.folder + "config"}};
    if (!c.text.Start({Binary("ui/text/zq-text"), "--no"}, env, c.folder + "text.log", true, true)) return false;
    c.text.SetTranscript(c.folder + "text.out");
    // The hall keeps its standard input open: the link stays while it runs.
    return c.hall.Start({Binary("tools/hall/zq-hall"), "--server", "http://127.0.0.1:" + std::to_string(httpPort),
                         "--account", account, "--password", "bench-pw"},
                        env, c.folder + "hall.log", true, false);
}

struct Samples {
    std::vector<double> ms;
    int lost = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

struct RunResult {
    Samples server;  // relayed by the server: TCP or UDP by the run
    Samples peer;
    std::string note;
    double loginSeconds = 0;
};

// Waits for a chat-line carrying `tag` on B, draining A; the latency in ms, nullopt after the timeout.
std::optional<double> AwaitLine(Client& a, Client& b, const std::string& tag, Clock::time_point sent) {
    while (MsSince(sent) < kLineTimeoutMs) {
        pollfd p[2] = {{b.text.StdoutFd(), POLLIN, 0}, {a.text.StdoutFd(), POLLIN, 0}};
        ::poll(p, 2, 20);
        a.text.ReadLines();
        if (p[0].revents & POLLIN)
            for (const std::string& line : b.text.ReadLines())
                if (line.rfind("chat-line:", 0) == 0 && line.find(tag) != std::string::npos) return MsSince(sent);
    }
    return std::nullopt;
}

RunResult Run(const Users& users, const std::string& root, RunKind kind) {
    RunResult result;
    const bool noUdp = kind == RunKind::kTcp;
    const std::string run = root + (kind == RunKind::kTcp ? "tcp/" : kind == RunKind::kUdp ? "udp/" : "peer/");
    std::filesystem::create_directories(run);
    CChild server;
    std::vector<std::string> serve{Binary("server/zq-server"), "serve", "--data", users.dataDir, "--host", "127.0.0.1",
                                   "--port", "0", "--rendezvous-port", "0", "--http-port", "0"};
    if (noUdp) serve.push_back("--no-udp");
    if (!server.Start(serve, {}, run + "server.log", false, true)) {
        result.note = "server did not start";
        return result;
    }
    int httpPort = 0;
    for (const auto start = Clock::now(); httpPort == 0 && MsSince(start) < 10000;) {
        pollfd p{server.StdoutFd(), POLLIN, 0};
        ::poll(&p, 1, 100);
        for (const std::string& line : server.ReadLines())
            if (line.rfind("ready ", 0) == 0) httpPort = std::atoi(line.c_str() + line.find("http=") + 5);
    }
    if (httpPort == 0) {
        result.note = "no ready line";
        return result;
    }
    // Only the friend server's path is measured: no rendezvous answers, so no peer connection.
    CSilentRendezvousConfig silentConfig;
    int configPort = httpPort;
    if (kind != RunKind::kPeer) {
        std::string error;
        configPort = silentConfig.Start(httpPort, error);
        if (configPort == 0) {
            result.note = error;
            return result;
        }
    }
    Client a, b;
    const auto loginStart = Clock::now();
    if (!StartClient(a, run, "a", "bench-a", httpPort, configPort) ||
        !StartClient(b, run, "b", "bench-b", httpPort, configPort)) {
        result.note = "clients did not start";
        return result;
    }
    // Logged in when the caption shows the user online; over TCP that follows two UDP attempts timing out.
    bool aOnline = false, bOnline = false;
    const std::string online = "（在线）";
    while (!(aOnline && bOnline) && MsSince(loginStart) < 45000) {
        pollfd p[2] = {{a.text.StdoutFd(), POLLIN, 0}, {b.text.StdoutFd(), POLLIN, 0}};
        ::poll(p, 2, 100);
        for (const std::string& l : a.text.ReadLines()) aOnline |= l.rfind("caption:", 0) == 0 && l.find(online) != std::string::npos;
        for (const std::string& l : b.text.ReadLines()) bOnline |= l.rfind("caption:", 0) == 0 && l.find(online) != std::string::npos;
    }
    result.loginSeconds = MsSince(loginStart) / 1000;
    if (!(aOnline && bOnline)) {
        result.note = "clients did not log in";
        return result;
    }
    // Each tree lists the other online: the friend lists and the presence have arrived.
    const std::string aListed = "(" + std::to_string(users.a) + ",online)";
    const std::string bListed = "(" + std::to_string(users.b) + ",online)";
    bool aSeesB = false, bSeesA = false;
    for (const auto start = Clock::now(); !(aSeesB && bSeesA) && MsSince(start) < 20000;) {
        pollfd p[2] = {{a.text.StdoutFd(), POLLIN, 0}, {b.text.StdoutFd(), POLLIN, 0}};
        ::poll(p, 2, 100);
        for (const std::string& l : a.text.ReadLines()) aSeesB |= l.rfind("tree:", 0) == 0 && l.find(bListed) != std::string::npos;
        for (const std::string& l : b.text.ReadLines()) bSeesA |= l.rfind("tree:", 0) == 0 && l.find(aListed) != std::string::npos;
    }
    // B's chat window open (a double click on A): lines are then shown as they arrive, not queued as unread.
    b.text.Write("chat " + std::to_string(users.a) + "\n");
    // Warm-up until a line arrives: the friend's presence has reached A by then.
    bool warm = false;
    for (int i = 0; i < 20 && !warm; ++i) {
        const std::string tag = "warm=" + std::to_string(i) + ";";
        const auto sent = Clock::now();
        a.text.Write("say " + std::to_string(users.b) + " " + tag + "\n");
        warm = AwaitLine(a, b, tag, sent).has_value();
    }
    if (!warm) {
        result.note = "no warm-up line arrived";
        return result;
    }
    long relayed = RelayedCount(httpPort);
    if (relayed < 0) {
        result.note = "the server's /stats gave no relay counter";
        return result;
    }
    const auto runStart = Clock::now();
    const double limitMs = (kind == RunKind::kPeer ? kRunLimitSeconds + kPeerWaitSeconds : kRunLimitSeconds) * 1000.0;
    for (int seq = 0; MsSince(runStart) < limitMs; ++seq) {
        const int have = int(result.server.ms.size()) + result.server.lost;
        const int havePeer = int(result.peer.ms.size()) + result.peer.lost;
        if ((kind == RunKind::kPeer ? havePeer : have) >= kLinesPerTransport) break;
        char tag[32];
        std::snprintf(tag, sizeof tag, "seq=%06d;", seq);
        const auto sent = Clock::now();
        a.text.Write("say " + std::to_string(users.b) + " " + tag + " 今晚一起打牌吗？\n");
        const std::optional<double> latency = AwaitLine(a, b, tag, sent);
        // A jump of the relay counter means the server carried the line. The counter may move just after B
        // printed the line: where every line must be the server's, look again before calling it a peer's (not in
        // the peer run, where the wait would shift the next line against the clients' 100 ms tick).
        long now = RelayedCount(httpPort);
        for (int look = 0; kind != RunKind::kPeer && look < 5 && now <= relayed; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            now = RelayedCount(httpPort);
        }
        if (now < 0) {
            result.note = "the server's /stats gave no relay counter";
            break;
        }
        Samples& s = now > relayed ? result.server : result.peer;
        relayed = now;
        if (latency)
            s.ms.push_back(*latency);
        else
            ++s.lost;
        const double left = (noUdp ? kPeriodMsTcp : kPeriodMsUdp) - MsSince(sent);
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
    }
    a.text.Write("exit\n");
    b.text.Write("exit\n");
    const int peerLines = int(result.peer.ms.size()) + result.peer.lost;
    const int serverLines = int(result.server.ms.size()) + result.server.lost;
    if (!result.note.empty())
        return result;
    if (kind != RunKind::kPeer && peerLines > 0)
        result.note = std::to_string(peerLines) + " lines were not relayed by the server (" +
                      std::to_string(result.peer.lost) + " of them never arrived, the rest came over a peer "
                      "connection though no rendezvous server answered)";
    else if (kind != RunKind::kPeer && serverLines < kLinesPerTransport)
        result.note = "only " + std::to_string(serverLines) + " of " + std::to_string(kLinesPerTransport) +
                      " lines were sent within " + std::to_string(kRunLimitSeconds) + " s";
    else if (kind == RunKind::kPeer && int(result.peer.ms.size()) < kMinLines)
        result.note = "only " + std::to_string(result.peer.ms.size()) + " lines came over a peer connection within " +
                      std::to_string(kRunLimitSeconds + kPeerWaitSeconds) + " s (" + std::to_string(kMinLines) +
                      " needed)";
    return result;
}

void Print(const char* name, const Samples& s) {
    if (s.ms.empty()) {
        std::printf("%s: lines 0 lost %d\n", name, s.lost);
        return;
    }
    std::printf("%s: lines %zu lost %d p50 %.2f ms p99 %.2f ms max %.2f ms\n", name, s.ms.size(), s.lost,
                Percentile(s.ms, 0.5), Percentile(s.ms, 0.99), Percentile(s.ms, 1.0));
}

}  // namespace
}  // namespace zq::bench

int main(int argc, char** argv) {
    const bool keep = argc > 1 && std::strcmp(argv[1], "--keep") == 0;  // leaves the folders for a look
    using namespace zq::bench;
    ::signal(SIGPIPE, SIG_IGN);
    for (const char* program : {"server/zq-server", "tools/hall/zq-hall", "ui/text/zq-text"})
        if (::access(Binary(program).c_str(), X_OK) != 0) {
            std::printf("missing %s\n", Binary(program).c_str());
            return 1;
        }
    char pattern[] = "/tmp/zq-e2e-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return 1;
    const std::string root = std::string(made) + "/";
    Users users;
    users.dataDir = root + "data";
    std::filesystem::create_directories(users.dataDir);
    const std::string server = Binary("server/zq-server");
    users.a = std::atoi(RunCommand({server, "add-user", "--data", users.dataDir, "--account", "bench-a", "--password",
                                    "bench-pw", "--nickname", "甲"}).c_str());
    users.b = std::atoi(RunCommand({server, "add-user", "--data", users.dataDir, "--account", "bench-b", "--password",
                                    "bench-pw", "--nickname", "乙"}).c_str());
    RunCommand({server, "befriend", "--data", users.dataDir, std::to_string(users.a), std::to_string(users.b)});
    if (users.a <= 0 || users.b <= 0) {
        std::printf("add-user failed\n");
        return 1;
    }

    const RunResult tcp = Run(users, root, RunKind::kTcp);
    const RunResult udp = Run(users, root, RunKind::kUdp);
    const RunResult peer = Run(users, root, RunKind::kPeer);
    std::printf("tcp run: login %.1f s%s%s\n", tcp.loginSeconds, tcp.note.empty() ? "" : ", ", tcp.note.c_str());
    std::printf("udp run: login %.1f s%s%s\n", udp.loginSeconds, udp.note.empty() ? "" : ", ", udp.note.c_str());
    std::printf("peer run: login %.1f s%s%s\n", peer.loginSeconds, peer.note.empty() ? "" : ", ", peer.note.c_str());
    Print("tcp", tcp.server);
    Print("udp", udp.server);
    Print("peer-run server", peer.server);
    Print("peer", peer.peer);
    if (keep)
        std::printf("folders kept in %s\n", root.c_str());
    else
        std::filesystem::remove_all(root);

    // A run that went wrong has no figures; its headlines say why and the benchmark fails.
    CHeadlines headlines;
    const std::string tcpWhy = tcp.note.empty() ? "no line of the TCP run arrived" : "TCP run: " + tcp.note;
    const std::string udpWhy = udp.note.empty() ? "no line of the UDP run arrived" : "UDP run: " + udp.note;
    const std::string peerWhy = peer.note.empty() ? "no line came over a peer connection" : "peer run: " + peer.note;
    const bool tcpOk = tcp.note.empty(), udpOk = udp.note.empty(), peerOk = peer.note.empty();
    auto figure = [&](const char* name, bool ok, double value, const char* format, const std::string& why) {
        if (ok)
            headlines.Figure(name, value, format, why);
        else
            headlines.Missing(name, why);
    };
    figure("chat_lost_tcp", tcpOk, tcp.server.lost, "%.0f", tcpWhy);
    figure("chat_lost_udp", udpOk, udp.server.lost, "%.0f", udpWhy);
    figure("chat_p50_ms_udp", udpOk, Percentile(udp.server.ms, 0.5), "%.2f", udpWhy);
    figure("chat_p50_ticks_udp", udpOk, Percentile(udp.server.ms, 0.5) / 100, "%.2f", udpWhy);
    figure("chat_p99_ticks_tcp", tcpOk, Percentile(tcp.server.ms, 0.99) / 100, "%.3f", tcpWhy);
    figure("chat_p50_ms_tcp", tcpOk, Percentile(tcp.server.ms, 0.5), "%.2f", tcpWhy);
    figure("chat_p99_ms_udp", udpOk, Percentile(udp.server.ms, 0.99), "%.2f", udpWhy);
    figure("chat_p99_ticks_udp", udpOk, Percentile(udp.server.ms, 0.99) / 100, "%.2f", udpWhy);
    figure("chat_p99_ms_peer", peerOk, Percentile(peer.peer.ms, 0.99), "%.2f", peerWhy);
    figure("chat_p99_ms_tcp", tcpOk, Percentile(tcp.server.ms, 0.99), "%.2f", tcpWhy);
    return headlines.ExitCode();
}
