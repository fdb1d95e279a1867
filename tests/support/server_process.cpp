/*
 * Runs the server binary as a child process, either as a one-shot tool whose output is collected
 * or as a long-running `serve` whose standard output is read through a pipe. Start waits for the
 * ready line, takes the ports from it and hands the pipe to a drain thread; the HTTP calls then
 * use those ports. Every way of ending the server reaps the child first and joins the thread
 * afterwards, because the thread ends only when the pipe's write end closes. The collected output
 * is shared with that thread and guarded by a mutex.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zq::test::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as endless. Fractions are cut, so 0.4 ms
// left already counts as expired.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Starts the program with standard output on a new pipe (read end returned) and standard error appended
// to a file. The pipe's read end is close-on-exec, so later children do not hold it open.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& stderrPath, int& readEnd) {
    int fds[2];
    // Both ends are close-on-exec; the dup2 action below gives the child a descriptor 1 without
    // that flag, so only its standard output survives the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now on both paths; were it kept, a reader
    // would never see end of file after the child exits.
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    readEnd = fds[0];
    return pid;
}

// Follows the shell convention: a child ended by SIGKILL (9) gives 137, by SIGTERM (15) gives 143.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The numeric members of a flat JSON object; nested values and strings are skipped.
std::map<std::string, int64_t> NumericMembers(const std::string& json) {
    std::map<std::string, int64_t> out;
    size_t i = 0;
    while ((i = json.find('"', i)) != std::string::npos) {
        const size_t end = json.find('"', i + 1);
        if (end == std::string::npos) break;
        const std::string key = json.substr(i + 1, end - i - 1);
        size_t p = end + 1;
        while (p < json.size() && std::isspace(uint8_t(json[p]))) ++p;
        if (p >= json.size() || json[p] != ':') {
            // In {"a":"x","n":5} the scan reaches "x" as if it were a key, finds a comma instead
            // of a colon and moves on to "n".
            i = end + 1;  // a string value, not a key
            continue;
        }
        ++p;
        while (p < json.size() && std::isspace(uint8_t(json[p]))) ++p;
        if (p < json.size() && (std::isdigit(uint8_t(json[p])) || json[p] == '-')) {
            // Parsing stops at the first character that is not a digit, so 1.5 is stored as 1; a
            // repeated key keeps its last value.
            out[key] = std::strtoll(json.c_str() + p, nullptr, 10);
        }
        i = p;
    }
    return out;
}

}  // namespace

CServerProcess::CServerProcess() {
    m_dataPath = m_folder / "data/";
    ::mkdir(m_dataPath.c_str(), 0700);
    m_stderrPath = m_folder / "server-stderr.txt";
}

CServerProcess::~CServerProcess() {
    // A joinable std::thread must not be destroyed, so the drain is joined here even when the
    // process is already gone.
    if (m_pid > 0) Kill9();
    JoinDrain();
}

std::string CServerProcess::BinaryPath() {
    std::string dir;
    if (const char* env = std::getenv("ZQ_BINARY_DIR"); env && *env) {
        dir = env;
    } else {
        // Without the variable: the build folder the test executable sits in (<build>/tests/...).
        char self[4096];
        // readlink adds no terminating zero, hence the assignment by length. Two cuts then turn
        // /b/tests/run into /b.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return {};
        dir.assign(self, size_t(n));
        for (int up = 0; up < 2 && dir.rfind('/') != std::string::npos; ++up) dir.erase(dir.rfind('/'));
    }
    const std::string path = dir + "/server/zq-server";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

CServerProcess::ToolResult CServerProcess::RunTool(const std::vector<std::string>& args) const {
    ToolResult result;
    std::vector<std::string> argv{BinaryPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Spawn appends to this file, so the previous run's errors have to be removed first.
    const std::string errPath = m_folder / "tool-stderr.txt";
    ::unlink(errPath.c_str());
    int out = -1;
    const pid_t pid = Spawn(argv, errPath, out);
    if (pid < 0) return result;
    char buffer[4096];
    // The pipe is emptied before waiting: a tool that filled it would block in write and never
    // exit.
    for (;;) {
        const ssize_t n = ::read(out, buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = ExitCodeOf(status);
    result.errors = ReadFile(errPath);
    return result;
}

int32_t CServerProcess::AddUser(const std::string& account, const std::string& password, const std::string& nickname,
                                int face, int member, int gender) {
    const ToolResult r = RunTool({"add-user", "--data", m_dataPath, "--account", account, "--password", password,
                                  "--nickname", nickname, "--face", std::to_string(face), "--member",
                                  std::to_string(member), "--gender", std::to_string(gender)});
    m_lastToolErrors = r.output + r.errors;
    if (r.exitCode != 0) return 0;
    // Takes the number the tool's output begins with; output without one also yields 0, the
    // failure value.
    return int32_t(std::strtol(r.output.c_str(), nullptr, 10));
}

bool CServerProcess::Befriend(int32_t a, int32_t b) {
    const ToolResult r = RunTool({"befriend", "--data", m_dataPath, std::to_string(a), std::to_string(b)});
    m_lastToolErrors = r.output + r.errors;
    return r.exitCode == 0;
}

bool CServerProcess::Start() {
    // Refuses while a child is still recorded, even one that has ended but was not reaped by Stop
    // or Kill9.
    if (m_pid > 0) return false;
    JoinDrain();
    {
        std::lock_guard lock(m_outputMutex);
        m_output.clear();
    }
    m_readyLine.clear();
    m_tcpPort = m_udpPort = m_rendezvousPort = m_httpPort = 0;
    std::vector<std::string> command{BinaryPath(), "serve",  "--data", m_dataPath,          "--host", m_host,
                                     "--port",     "0",      "--rendezvous-port", "0", "--http-port", "0"};
    // The caller's options go last so that they can override the zero ports above.
    command.insert(command.end(), m_serveOptions.begin(), m_serveOptions.end());
    m_pid = Spawn(command, m_stderrPath, m_stdout);
    if (m_pid < 0) return false;

    // Read lines until the ready line; the rest of the output is drained by a thread so the server never
    // blocks on a full pipe.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Holds an unfinished line between reads, since a read may end in the middle of the ready
    // line.
    std::string pending;
    bool ready = false;
    while (!ready) {
        pollfd p{m_stdout, POLLIN, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) break;
        char buffer[1024];
        const ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        if (n <= 0) break;  // the server ended before it was ready
        pending.append(buffer, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            {
                std::lock_guard lock(m_outputMutex);
                m_output += line + "\n";
            }
            // All four numbers must be parsed; a line with fewer does not count as ready and the
            // loop reads on.
            if (line.rfind("ready ", 0) == 0 &&
                std::sscanf(line.c_str(), "ready tcp=%d udp=%d rendezvous=%d http=%d", &m_tcpPort, &m_udpPort,
                            &m_rendezvousPort, &m_httpPort) == 4) {
                m_readyLine = line;
                const size_t https = line.find(" https=");
                // 7 is the length of " https=", so " https=8443" gives 8443.
                m_httpsPort = https == std::string::npos ? 0 : std::atoi(line.c_str() + https + 7);
                ready = true;
                break;
            }
        }
    }
    {
        std::lock_guard lock(m_outputMutex);
        // Text read after the ready line, or a partial line at a timeout, is kept for Diagnostics.
        m_output += pending;
    }
    const int fd = m_stdout;
    m_drain = std::thread([this, fd] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(m_outputMutex);
                m_output.append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    });
    // The drain already runs at this point, so Kill9 also collects what the server wrote before it
    // died.
    if (!ready) {
        Kill9();
        return false;
    }
    return true;
}

// Needs a positive m_pid, as waitpid with -1 would reap any child. Returns -2 while the server
// still runs at the deadline, leaving m_pid set so the caller can kill it; every other result
// clears m_pid and joins the drain.
int CServerProcess::WaitExit(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_pid = -1;
            JoinDrain();
            return ExitCodeOf(status);
        }
        if (r < 0 && errno != EINTR) {
            m_pid = -1;
            JoinDrain();
            return -1;
        }
        if (MsLeft(deadline) == 0) return -2;
        // Process exit has no descriptor to wait on here; a short nap bounds the polling.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int CServerProcess::Stop() {
    if (m_pid <= 0) return -1;
    ::kill(m_pid, SIGTERM);
    const int code = WaitExit(10000);
    if (code == -2) {
        Kill9();
        return -1;
    }
    return code;
}

void CServerProcess::Kill9() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // Waits without a deadline, which SIGKILL makes acceptable; reaping also keeps the child from
    // staying a zombie.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    JoinDrain();
}

void CServerProcess::JoinDrain() {
    // The join comes before the close because the thread still reads this descriptor. Call it only
    // once the server has ended, or the join blocks; a second call does nothing.
    if (m_drain.joinable()) m_drain.join();
    if (m_stdout >= 0) ::close(m_stdout);
    m_stdout = -1;
}

bool CServerProcess::Restart() {
    // A non-zero exit code from the old server stops the restart; with no server running it simply
    // starts one.
    if (m_pid > 0 && Stop() != 0) return false;
    return Start();
}

CServerProcess::HttpLoginResult CServerProcess::HttpLogin(const std::string& account,
                                                          const std::string& password) const {
    HttpLoginResult result;
    httplib::Client client(m_host, m_httpPort);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    const httplib::Params form{{"account", account}, {"password", password}};
    const httplib::Result r = client.Post("/hall/login", form);
    // Only a missing answer returns early; a refused sign-in keeps its status and body for the
    // caller.
    if (!r) return result;
    result.status = r->status;
    result.body = r->body;
    const auto members = NumericMembers(r->body);
    if (auto it = members.find("user_id"); it != members.end()) result.userId = int32_t(it->second);
    // Goes through uint32_t to keep the bit pattern: 4294967295 becomes -1.
    if (auto it = members.find("ticket"); it != members.end()) result.ticket = int32_t(uint32_t(it->second));
    return result;
}

std::map<std::string, int64_t> CServerProcess::Stats() const {
    httplib::Client client(m_host, m_httpPort);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(5, 0);
    const httplib::Result r = client.Get("/stats");
    if (!r || r->status != 200) return {};
    return NumericMembers(r->body);
}

void CServerProcess::WriteDataFile(const std::string& name, const std::string& content) const {
    // Replaces an existing file of that name; the temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(m_dataPath + name, std::ios::binary) << content;
}

std::string CServerProcess::Diagnostics() const {
    std::string out;
    {
        std::lock_guard lock(m_outputMutex);
        out = "stdout:\n" + m_output;
    }
    // The standard error file grows over all starts of this object, whereas m_output covers the
    // latest start only.
    return out + "\nstderr:\n" + ReadFile(m_stderrPath);
}

}  // namespace zq::test::e2e
