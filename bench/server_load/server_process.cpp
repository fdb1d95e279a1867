/*
 * Runs a server binary as a child process and measures it from outside. Start forks it with its
 * standard output on a pipe, reads the pipe until the ready line gives the ports, then hands the
 * read end to a thread that keeps the latest lines. The resource figures come from /proc under the
 * child's pid, and the counters from an HTTP request to its loopback port. Stop, or Alive when it
 * finds the child gone, reaps it and sets m_pid to -1, so no later call signals a pid the kernel
 * may have given to another process.
 */
#include "bench/server_load/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zq::bench {

namespace {

// Returns the child's pid, or -1 when fork fails. A stdoutFd of -1 sends standard output to the
// log together with standard error. The argument array is built before fork because the parent may
// have other threads, and a child of such a process should not allocate before exec.
pid_t Spawn(const std::string& binary, const std::vector<std::string>& arguments, int stdoutFd, int logFd) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // The copies made by dup2 lack the close-on-exec flag, so descriptors 1 and 2 survive execv
    // while the O_CLOEXEC originals close by themselves.
    dup2(stdoutFd >= 0 ? stdoutFd : logFd, 1);
    dup2(logFd, 2);
    execv(binary.c_str(), argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stream buffers inherited
    // from the parent; the parent sees exit code 127.
    _exit(127);
}

std::string StatusText(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

CServerProcess::~CServerProcess() {
    if (m_pid > 0) Stop();
    // When Alive already reaped the child, Stop is skipped above and the reader thread is still
    // joinable; destroying it unjoined would terminate the program.
    if (m_drain.joinable()) m_drain.join();
}

int CServerProcess::RunCommand(const std::vector<std::string>& arguments, const std::string& logPath) const {
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) return -1;
    const pid_t pid = Spawn(m_binary, arguments, -1, logFd);
    close(logFd);
    if (pid < 0) return -1;
    int status = 0;
    // A signal handler can interrupt the wait; trying again keeps the child from being left as a
    // zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CServerProcess::Start(const std::string& dataDir, const std::string& logPath, int timeoutSeconds,
                           std::string& error) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + strerror(errno);
        return false;
    }
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    m_pid = Spawn(m_binary,
                  {"serve", "--data", dataDir, "--host", "127.0.0.1", "--port", "0", "--rendezvous-port", "0",
                   "--http-port", "0"},
                  pipeFds[1], logFd);
    // The parent must drop its copy of the write end, otherwise the pipe would never report end of
    // file after the server exits.
    close(pipeFds[1]);
    if (logFd >= 0) close(logFd);
    if (m_pid < 0) {
        close(pipeFds[0]);
        error = std::string("fork: ") + strerror(errno);
        return false;
    }
    // Read up to the ready line; the rest is drained by a thread so the server never blocks on the pipe.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The time left is worked out again on each pass, so a server that keeps printing other lines
    // cannot extend the deadline.
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "no ready line within " + std::to_string(timeoutSeconds) + " s";
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char c;
        // One byte at a time, so nothing after the ready line's newline is consumed here and Drain
        // receives it whole.
        const ssize_t n = read(pipeFds[0], &c, 1);
        if (n <= 0) {
            error = "the server ended before its ready line";
            break;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        // For example "ready tcp=4000 udp=4001 http=4002" sets the three ports. Fields without '='
        // and unknown keys are skipped. A missing http leaves m_httpPort at 0, which is accepted
        // and makes Stats return an empty string.
        if (line.rfind("ready ", 0) == 0) {
            std::istringstream in(line.substr(6));
            std::string field;
            while (in >> field) {
                const size_t eq = field.find('=');
                if (eq == std::string::npos) continue;
                const std::string key = field.substr(0, eq);
                const int value = std::atoi(field.c_str() + eq + 1);
                if (key == "tcp") m_tcpPort = uint16_t(value);
                if (key == "udp") m_udpPort = uint16_t(value);
                if (key == "http") m_httpPort = uint16_t(value);
            }
            if (m_tcpPort == 0 || m_udpPort == 0) {
                error = "ready line without tcp= and udp= ports: " + line;
                break;
            }
            const int fd = pipeFds[0];
            // From here the thread owns the read end and closes it; the failure path below closes
            // it instead.
            m_drain = std::thread([this, fd] { Drain(fd); });
            return true;
        }
        line.clear();
    }
    close(pipeFds[0]);
    Stop();
    return false;
}

// Runs on the reader thread until the pipe ends. Text after the last newline is not stored.
void CServerProcess::Drain(int fd) {
    std::string line;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                continue;
            }
            std::lock_guard lock(m_outputMutex);
            m_output.push_back(line);
            // Keeps the newest 20 lines: the 21st pushes out the first.
            if (m_output.size() > 20) m_output.pop_front();
            line.clear();
        }
    }
    close(fd);
}

std::vector<std::string> CServerProcess::RecentOutput() {
    std::lock_guard lock(m_outputMutex);
    return {m_output.begin(), m_output.end()};
}

std::string CServerProcess::Stop(double limitSeconds) {
    if (m_pid <= 0) return "not running";
    kill(m_pid, SIGTERM);
    std::string result = "did not stop";
    // Polls every 50 ms, 20 times a second: the default limit of 20 s gives 400 rounds.
    for (int i = 0; i < int(limitSeconds * 20); ++i) {
        const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
        if (r == m_pid) {
            result = StatusText(m_status);
            break;
        }
        usleep(50'000);
    }
    if (result == "did not stop") {
        kill(m_pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait may block without a limit of its own.
        waitpid(m_pid, &m_status, 0);
        result = "did not stop within " + std::to_string(int(limitSeconds)) + " s after SIGTERM (killed)";
    }
    m_pid = -1;
    // Comes after the child is reaped, since Drain returns only once the write end is closed.
    if (m_drain.joinable()) m_drain.join();
    return result;
}

bool CServerProcess::Alive() {
    if (m_pid <= 0) return false;
    // WNOHANG returns 0 while the child runs. If it has ended, this call reaps it, and a later
    // Stop answers "not running".
    const pid_t r = waitpid(m_pid, &m_status, WNOHANG);
    if (r == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

uint64_t CServerProcess::RssBytes() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // The kernel gives this value in kB: 2048 becomes 2097152 bytes.
        if (line.rfind("VmRSS:", 0) == 0) return uint64_t(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    }
    return 0;
}

double CServerProcess::CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or ')', so fields are
    // counted from the last one.
    const size_t paren = all.rfind(')');
    if (paren == std::string::npos) return 0;
    // Fields after the name: state is field 3, utime 14, stime 15.
    std::istringstream fields(all.substr(paren + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // Both values are clock ticks: 250 + 50 ticks at 100 per second make 3 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The file has two "Udp:" lines, names then values, which are walked in step. The counter is
// cumulative, so a run's drops are the difference between two readings.
uint64_t CServerProcess::UdpReceiveBufferDrops() {
    std::ifstream in("/proc/net/snmp");
    std::string header, values;
    while (std::getline(in, header)) {
        if (header.rfind("Udp:", 0) != 0 || !std::getline(in, values)) continue;
        std::istringstream names(header), numbers(values);
        std::string name, number;
        while (names >> name && numbers >> number) {
            if (name == "RcvbufErrors") return std::strtoull(number.c_str(), nullptr, 10);
        }
    }
    return 0;
}

double CServerProcess::RunQueueWaitSeconds() const {
    std::error_code ec;
    double total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", ec)) {
        std::ifstream in(task.path() / "schedstat");
        // The first two numbers are nanoseconds on a CPU and nanoseconds waiting for one. Only
        // threads that exist now are summed, so the total can fall when a thread exits.
        uint64_t onCpu = 0, waiting = 0;
        if (in >> onCpu >> waiting) total += double(waiting) / 1e9;
    }
    return total;
}

std::string CServerProcess::Stats() const {
    if (m_httpPort == 0) return {};
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_httpPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        // With HTTP/1.0 and no keep-alive the server closes the connection after its reply, which
        // ends the receive loop; otherwise the 2 s timeout does.
        const std::string request = "GET /stats HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0 && reply.size() < 65536) reply.append(buffer, size_t(n));
        }
    }
    close(fd);
    const size_t body = reply.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

int64_t CServerProcess::Counter(const std::string& json, const std::string& name) {
    // The quotes are part of the search, so "sent" does not match inside "bytes_sent". In {"sent":
    // 12} the number after the colon gives 12.
    const size_t at = json.find("\"" + name + "\"");
    if (at == std::string::npos) return -1;
    const size_t colon = json.find(':', at);
    if (colon == std::string::npos) return -1;
    return std::strtoll(json.c_str() + colon + 1, nullptr, 10);
}

}  // namespace zq::bench
