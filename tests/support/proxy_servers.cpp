/*
 * Gives network tests something to talk to on loopback: listeners, an echo server, a scripted
 * peer, a port that leaves connects unanswered, and real danted and tinyproxy processes. The echo
 * server and the scripted peer each run one thread, started in the constructor and ended through a
 * wake pipe: the destructor writes a byte, joins, then closes the pipe. The external proxies take
 * another path: pick a port, write a config into a temp folder, fork and exec the binary, then
 * connect until the port accepts.
 */
#include "support/proxy_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace zq::test {

namespace {

// Address and port go in network byte order. With port 0, bind lets the kernel choose, and the
// callers read the choice back with getsockname.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

// send may take only part of the data: with 10 bytes and a first send of 4, data moves on by 4 and
// 6 remain for the next round.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE would by
        // default end the whole test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Runs a program to its end; its exit code, or -1.
int RunProgram(const std::vector<std::string>& argv) {
    // Built before the fork, because the child of a threaded process may make only
    // async-signal-safe calls until exec. The strings stay owned by argv; the null ends the list
    // for execv.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal also gives -1, while a failed execv shows up as 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// useradd and userdel refuse while another of them holds the account files' lock.
int RunAccountTool(const std::vector<std::string>& argv) {
    // 100 tries with 20 ms pauses wait about 2 seconds for the lock; after that the last refusal
    // code is returned.
    int code = -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        code = RunProgram(argv);
        if (code != 1 && code != 10) break;  // 1: cannot update, 10: cannot lock
        ::poll(nullptr, 0, 20);
    }
    return code;
}

std::string CurrentUserName() {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "root";
}

}  // namespace

// The socket is closed again before returning, so the port is not reserved and should go to its
// server at once. 0 means no port was obtained.
uint16_t PickFreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
}

// A successful probe is a real connection, closed at once, so the server sees one extra client; a
// CScriptedPeer would spend its script on it. 500 attempts with 10 ms pauses give a refusing port
// about 5 seconds.
bool WaitForLoopbackPort(uint16_t port, int attempts) {
    for (int i = 0; i < attempts; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in sa = Loopback(port);
        const bool up = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
        ::close(fd);
        if (up) return true;
        ::poll(nullptr, 0, 10);
    }
    return false;
}

bool IsExecutable(const char* path) { return ::access(path, X_OK) == 0; }

// ---- CLoopbackListener ----

CLoopbackListener::CLoopbackListener(int receiveBuffer) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen, because accepted sockets inherit the buffer size from the listener.
    if (receiveBuffer > 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    // Port() stays 0 unless all three calls succeed.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(m_fd, 16) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        m_port = ntohs(sa.sin_port);
}

CLoopbackListener::~CLoopbackListener() {
    if (m_fd >= 0) ::close(m_fd);
}

// Polling first bounds the wait, since accept alone would block. The caller owns the returned
// descriptor and must close it.
int CLoopbackListener::Accept(int waitMs) {
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return -1;
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

// ---- CEchoServer ----

CEchoServer::CEchoServer() {
    if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

CEchoServer::~CEchoServer() {
    const char stop = 1;
    if (::write(m_wake[1], &stop, 1) < 0) {
    }
    // The thread still polls the pipe until it ends, so the join must come before the closes.
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CEchoServer::Run() {
    std::vector<int> clients;
    for (;;) {
        // Rebuilt each round: slot 0 is the wake pipe, slot 1 the listener, and clients start at
        // slot 2. A client accepted in this round is first polled in the next.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener.Fd(), POLLIN, 0}};
        for (int c : clients) fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents) break;
        if (fds[1].revents) {
            const int fd = m_listener.Accept(0);
            if (fd >= 0) {
                clients.push_back(fd);
                ++m_accepted;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char buffer[65536];
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            // 0 means the client finished sending, a negative value an error; both end the
            // connection. The loop walks fds, so erasing from clients does not shift its index.
            if (n <= 0 || !WriteAll(fds[i].fd, buffer, size_t(n))) {
                ::close(fds[i].fd);
                std::erase(clients, fds[i].fd);
            }
        }
    }
    for (int c : clients) ::close(c);
}

// ---- CScriptedPeer ----

CScriptedPeer::CScriptedPeer(std::vector<Step> script) : m_script(std::move(script)) {
    if (::pipe2(m_wake, O_CLOEXEC) != 0) m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { Run(); });
}

CScriptedPeer::~CScriptedPeer() {
    const char stop = 1;
    if (::write(m_wake[1], &stop, 1) < 0) {
    }
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// False means stop, even when fd has data as well. The wake byte is never read, so once it is
// written each later wait returns false too.
bool CScriptedPeer::WaitReadable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    return fds[1].revents == 0;
}

// The predicate also covers a script that ended before this call. False means it was still running
// after waitMs.
bool CScriptedPeer::Finish(int waitMs) {
    std::unique_lock lock(m_mutex);
    return m_doneChanged.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_done; });
}

std::string CScriptedPeer::Received() {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void CScriptedPeer::Run() {
    int fd = -1;
    // Only one connection is accepted. If there is none, fd stays -1, the steps are skipped and
    // the script still counts as done.
    if (WaitReadable(m_listener.Fd())) fd = m_listener.Accept(0);
    auto take = [&](size_t most) -> ssize_t {  // one read into the record
        if (!WaitReadable(fd)) return -1;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, std::min(most, sizeof buffer), 0);
        if (n > 0) {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, size_t(n));
        }
        return n;
    };
    for (const Step& step : m_script) {
        if (fd < 0) break;
        switch (step.kind) {
            case Step::kRead:
                for (size_t got = 0; got < step.count;) {
                    const ssize_t n = take(step.count - got);
                    // Leaves only the byte loop: after an early end the script goes on with its
                    // next step, so it can still write to a client that has shut down just its
                    // sending side.
                    if (n <= 0) break;
                    got += size_t(n);
                }
                break;
            case Step::kReadUntil: {
                // The search starts where this step began, so an end text read by an earlier step
                // does not count: with 20 bytes already recorded, find looks from offset 20.
                const size_t start = Received().size();
                while (Received().find(step.bytes, start) == std::string::npos)
                    if (take(1) <= 0) break;  // byte by byte: nothing beyond the end text is taken
                break;
            }
            case Step::kWrite:
                WriteAll(fd, step.bytes.data(), step.bytes.size());
                break;
            case Step::kPause:
                ::poll(nullptr, 0, int(step.count));
                break;
            case Step::kReset: {
                // Linger switched on with zero seconds makes close drop unsent data and send a
                // reset instead of the normal FIN.
                const linger abortive{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
                ::close(fd);
                fd = -1;
                break;
            }
            case Step::kClose:
                ::close(fd);
                fd = -1;
                break;
            case Step::kEcho:
                // Echoed bytes bypass take, so they do not appear in Received().
                for (;;) {
                    if (!WaitReadable(fd)) break;
                    char buffer[4096];
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0 || !WriteAll(fd, buffer, size_t(n))) break;
                }
                break;
        }
    }
    {
        // Set under the mutex so that Finish cannot miss the change between testing the flag and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_doneChanged.notify_all();
    if (fd >= 0) {  // keep the connection up until the test is over
        pollfd wake{m_wake[0], POLLIN, 0};
        while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(fd);
    }
}

// ---- CDroppingListener ----

CDroppingListener::CDroppingListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    socklen_t len = sizeof sa;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 0) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return;
    m_port = ntohs(sa.sin_port);
    // Backlog 0 holds one connection: this one, never accepted.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(m_filler, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return;
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A connect still in progress with no event after 200 ms went unanswered; an accepted or
    // refused one would make poll return 1.
    if (::connect(probe, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 && errno == EINPROGRESS) {
        pollfd p{probe, POLLOUT, 0};
        m_drops = ::poll(&p, 1, 200) == 0;
    }
    ::close(probe);
}

CDroppingListener::~CDroppingListener() {
    if (m_filler >= 0) ::close(m_filler);
    if (m_fd >= 0) ::close(m_fd);
}

// ---- CServerProcess ----

bool CServerProcess::Start(const std::vector<std::string>& argv, const std::string& logPath) {
    // Ends a child from an earlier Start first, so one object owns at most one process.
    Stop();
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // stdout and stderr share one appending log, so output from an earlier start with the same
        // path is kept.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    m_pid = pid;
    // True says only that the fork worked. A failed execv ends the child later with 127, so
    // callers must check readiness themselves.
    return true;
}

// 500 checks with 10 ms pauses allow about 5 seconds before SIGKILL. The child is also reaped
// here, and m_pid becomes -1, so a second call returns at once.
void CServerProcess::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {  // bounded: a server that ignores SIGTERM is killed
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) {
            m_pid = -1;
            return;
        }
        ::poll(nullptr, 0, 10);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// ---- CSystemUser ----

bool CSystemUser::Create(const std::string& name, const std::string& password, std::string* why) {
    if (::geteuid() != 0) {
        *why = "creating a throwaway system account needs root";
        return false;
    }
    RunAccountTool({"/usr/sbin/userdel", name});  // left over from an interrupted run
    if (RunAccountTool({"/usr/sbin/useradd", "-M", "-N", "-s", "/usr/sbin/nologin", name}) != 0) {
        *why = "useradd failed";
        return false;
    }
    // Recorded before the password is set, so the destructor removes the account even when
    // chpasswd fails.
    m_name = name;
    FILE* chpasswd = ::popen("/usr/sbin/chpasswd", "w");
    if (!chpasswd) {
        *why = "chpasswd failed";
        return false;
    }
    std::fprintf(chpasswd, "%s:%s\n", name.c_str(), password.c_str());
    // pclose flushes the line, gives chpasswd its end of input and waits for its exit status.
    if (::pclose(chpasswd) != 0) {
        *why = "chpasswd failed";
        return false;
    }
    return true;
}

CSystemUser::~CSystemUser() {
    if (!m_name.empty()) RunAccountTool({"/usr/sbin/userdel", m_name});
}

// ---- CDanteServer ----

bool CDanteServer::Start(const std::string& socksMethod, std::string* why) {
    m_port = PickFreeLoopbackPort();
    const std::string user = CurrentUserName();
    std::ostringstream config;
    // Logging must go to stderr, because CServerProcess sends that to the file Log() reads.
    config << "logoutput: stderr\n"
           << "internal: 127.0.0.1 port = " << m_port << "\n"
           << "external: 127.0.0.1\n"
           << "clientmethod: none\n"
           << "socksmethod: " << socksMethod << "\n"
           << "user.privileged: " << user << "\n"
           << "user.unprivileged: " << user << "\n"
           << "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
           << "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  protocol: tcp\n  command: connect\n}\n";
    m_dir.Write("danted.conf", config.str());
    const std::string conf = m_dir / "danted.conf";
    // No daemon option is passed: the forked process must stay the server itself, or Stop would
    // signal the wrong pid.
    if (!m_process.Start({kBinary, "-f", conf, "-p", m_dir / "danted.pid", "-N", "1"}, m_dir / "danted.log") ||
        !WaitForLoopbackPort(m_port)) {
        *why = "danted did not start: " + Log();
        return false;
    }
    return true;
}

// ---- CTinyProxy ----

bool CTinyProxy::Start(uint16_t connectPort, const std::string& user, const std::string& password, std::string* why) {
    m_port = PickFreeLoopbackPort();
    std::ostringstream config;
    config << "Port " << m_port << "\n"
           << "Listen 127.0.0.1\n"
           << "Timeout 60\n"
           << "MaxClients 20\n"
           << "Allow 127.0.0.1\n"
           << "ConnectPort " << connectPort << "\n"
           << "LogLevel Info\n";
    // Without this line tinyproxy asks for no credentials, so with an empty user the password is
    // ignored.
    if (!user.empty()) config << "BasicAuth " << user << " " << password << "\n";
    m_dir.Write("tinyproxy.conf", config.str());
    const std::string conf = m_dir / "tinyproxy.conf";
    // -d keeps tinyproxy in the foreground, so the pid that Stop signals is the server's.
    if (!m_process.Start({kBinary, "-d", "-c", conf}, m_dir / "tinyproxy.log") || !WaitForLoopbackPort(m_port)) {
        *why = "tinyproxy did not start: " + Log();
        return false;
    }
    return true;
}

}  // namespace zq::test
