/*
 * Signs in to the server, starts the client program if one was given, then runs a single-threaded
 * poll loop over a signal pipe, standard input and the link to the client. Input lines become
 * commands whose frames go out on the link, and frames coming back are printed. Connecting is a
 * state of the loop: StartConnecting sets the times and later passes call TryConnect. The exits
 * through Finish drain and close the link before the client is stopped.
 */
#include "hall_app.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "hall_frames.h"
#include "platform/gbk_text.h"
#include "protocol/messages.h"

namespace zq::hall {

namespace {
constexpr auto kConnectWindow = std::chrono::seconds(15);
constexpr auto kConnectRetry = std::chrono::milliseconds(100);
constexpr int kClientPollMs = 100;    // how often a started client is looked at
constexpr int kClientGraceMs = 3000;  // for it to end by itself at quit, then after SIGTERM

int g_signalPipe[2] = {-1, -1};

// Only writes a byte, since little else may be called in a signal handler. errno is put back
// because the interrupted code may be about to test it.
void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t w = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Non-blocking keeps a full pipe from hanging the handler, and close-on-exec keeps the pipe out of
// the client. If the pipe cannot be made, no handler is installed and poll skips the -1
// descriptor.
void WatchSignals() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

// The cast drops the fraction, so one is added: 0.4 ms left gives 1, where 0 would make poll
// return at once and the loop spin until the time came.
int MsUntil(std::chrono::steady_clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
    return ms.count() < 0 ? 0 : int(ms.count()) + 1;
}
}  // namespace

// Flushed for each line, so that output into a pipe appears at once and keeps its place among the
// client's own.
void CHallApp::Say(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int CHallApp::Run() {
    WatchSignals();
    const auto server = ParseServerUrl(m_options.m_server);
    if (!server) {
        Say("error: bad server URL \"" + m_options.m_server + "\" (http://host[:port][/prefix])");
        return 2;
    }
    m_login = HallLogin(*server, m_options.m_account, m_options.m_password, m_options.m_caFile);
    if (!m_login.m_ok) {
        Say("error: " + m_login.m_error);
        return 1;
    }
    Say("signed in: user " + std::to_string(m_login.m_userId));
    if (!m_options.m_client.empty()) {
        std::string error;
        if (!m_client.Start(m_options.m_client, error)) {
            Say("error: " + error);
            return 1;
        }
    }
    StartConnecting();

    while (!m_quit) {
        // The deadline is looked at only after a failed attempt, so each window gets at least one.
        if (m_connecting && Clock::now() >= m_nextAttempt && !TryConnect()) {
            if (Clock::now() >= m_connectDeadline) {
                m_connecting = false;
                Say("error: cannot connect to the client's link: " + m_hall.LastError());
                // Fatal only until a link has been made once; a later connect command that fails
                // is just reported.
                if (m_firstConnect) return Finish(1);
            } else {
                m_nextAttempt = Clock::now() + kConnectRetry;
            }
        }

        std::vector<pollfd> fds;
        fds.push_back({g_signalPipe[0], POLLIN, 0});
        // Input waits while connecting, so a send already typed or piped in is not refused for
        // want of a link.
        const bool readInput = m_inputOpen && !m_connecting;
        if (readInput) fds.push_back({STDIN_FILENO, POLLIN, 0});
        const bool readLink = m_hall.IsConnected();
        if (readLink) fds.push_back({m_hall.Fd(), POLLIN, 0});
        int timeout = -1;
        // A client's exit wakes no descriptor here, so poll must time out for Ended() to be asked.
        if (m_client.Running()) timeout = kClientPollMs;
        if (m_connecting) timeout = timeout < 0 ? MsUntil(m_nextAttempt) : std::min(timeout, MsUntil(m_nextAttempt));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) return Finish(1);

        // Walks fds in the order of the pushes. The saved readInput and readLink keep the index
        // right even when ReadInput has just closed the link.
        size_t i = 0;
        if (fds[i++].revents) {
            Say("quitting on a signal");
            return Finish(0);
        }
        if (readInput && fds[i++].revents) ReadInput();
        if (readLink && fds[i++].revents) ReadLink();
        if (m_client.Running()) {
            if (const auto code = m_client.Ended()) {
                ReadLink();  // what the client sent last, and the link's end
                DropLink();
                Say("client exited " + std::to_string(*code));
                return 0;
            }
        }
    }
    return Finish(0);
}

void CHallApp::StartConnecting() {
    m_connecting = true;
    m_connectDeadline = Clock::now() + kConnectWindow;
    m_nextAttempt = Clock::now();
}

bool CHallApp::TryConnect() {
    if (!m_hall.Connect(m_options.m_channel)) return false;
    m_connecting = false;
    m_firstConnect = false;
    Say("link up");
    // The ticket keeps its 32 bits in the signed field: 3000000000 goes out as -1294967296.
    const auto hello = HallHelloFromHall{.m_userId = m_login.m_userId,
                                         .m_hallValue = int32_t(m_login.m_ticket),
                                         .m_password = Utf8ToGbk(m_options.m_password)}
                           .Encode();
    hello->Finish();
    if (!m_hall.Send(hello->Data(), hello->Length())) Say("error: HallHello could not be sent");
    return true;
}

// With a zero timeout this takes the frames already there and never waits.
void CHallApp::ReadLink() {
    std::vector<uint8_t> frame;
    while (m_hall.IsConnected()) {
        switch (m_hall.Receive(frame, 0)) {
            case CIPCHall::ReceiveResult::kFrame:
                Say(DescribeClientFrame(frame.data(), frame.size()));
                break;
            case CIPCHall::ReceiveResult::kClosed:
                Say("link closed");
                return;
            case CIPCHall::ReceiveResult::kTimeout:
                return;
        }
    }
}

void CHallApp::DropLink() {
    if (!m_hall.IsConnected()) return;
    m_hall.Close();
    Say("link closed");
}

// Bytes after the last newline stay for the next read: "clo" then "se\nqu" runs "close" and keeps
// "qu". At the end of input an unfinished line is still run.
void CHallApp::ReadInput() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        m_inputOpen = false;
        if (!m_pendingInput.empty()) HandleLine(m_pendingInput);
        m_pendingInput.clear();
        m_quit = true;  // the end of standard input ends zq-hall
        return;
    }
    m_pendingInput.append(buffer, size_t(n));
    size_t start = 0;
    // The views point into m_pendingInput, so it is erased only after the loop. Lines behind a
    // quit are not run.
    for (size_t end; !m_quit && (end = m_pendingInput.find('\n', start)) != std::string::npos; start = end + 1)
        HandleLine(std::string_view(m_pendingInput).substr(start, end - start));
    m_pendingInput.erase(0, start);
}

void CHallApp::HandleLine(std::string_view line) {
    HallCommand command = ParseHallCommand(line);
    switch (command.m_kind) {
        case HallCommand::Kind::kNothing:
            return;
        case HallCommand::Kind::kError:
            Say("error: " + command.m_error);
            return;
        case HallCommand::Kind::kQuit:
            m_quit = true;
            return;
        case HallCommand::Kind::kClose:
            if (!m_hall.IsConnected()) Say("error: the link is not up");
            DropLink();
            return;
        case HallCommand::Kind::kConnect:
            if (m_hall.IsConnected() || m_connecting)
                Say("error: the link is up or being connected already");
            else
                StartConnecting();
            return;
        case HallCommand::Kind::kSend:
            if (!m_hall.IsConnected()) {
                Say("error: the link is not up (connect first)");
                return;
            }
            command.m_frame->Finish();
            if (!m_hall.Send(command.m_frame->Data(), command.m_frame->Length()))
                Say("error: the client did not take the frame");
            return;
    }
}

// Closing the link first lets the client notice and end by itself within the grace time. Ended()
// is asked too, so that a client already gone is still reported.
int CHallApp::Finish(int code) {
    ReadLink();
    DropLink();
    if (m_client.Running() || m_client.Ended()) {
        if (const auto exitCode = m_client.Stop(kClientGraceMs)) Say("client exited " + std::to_string(*exitCode));
    }
    return code;
}

}  // namespace zq::hall
