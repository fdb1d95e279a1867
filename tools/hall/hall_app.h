#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "client_process.h"
#include "hall_login.h"
#include "platform/hallipc/ipc_hall.h"

namespace zq::hall {

struct HallOptions {
    std::string m_server;  // URL of the server's HTTP front
    std::string m_account;
    std::string m_password;  // UTF-8 as typed; never printed
    std::string m_client;    // command that starts the client; empty: the client is started by someone else
    std::string m_channel = "zq";
    std::string m_caFile;  // CA certificates (PEM) the https server's certificate must chain to
};

// zq-hall's run: sign in, start the client when asked, connect to its link (every 100 ms for up to 15 s), send
// HallHello, then print what the client sends and forward what standard input asks, one line each way.
// Standard input is read only while no connection attempt runs, so scripted commands wait for the link.
// Everything runs on one thread around poll(2).
class CHallApp {
public:
    explicit CHallApp(HallOptions options) : m_options(std::move(options)) {}
    int Run();  // the process's exit code

private:
    using Clock = std::chrono::steady_clock;

    static void Say(std::string_view line);  // one line on standard output, flushed
    void StartConnecting();
    bool TryConnect();
    void ReadLink();
    void DropLink();
    void ReadInput();
    void HandleLine(std::string_view line);
    int Finish(int code);

    HallOptions m_options;
    HallLoginResult m_login;
    CClientProcess m_client;
    CIPCHall m_hall;
    bool m_connecting = false;
    bool m_firstConnect = true;  // failing to link the first time ends zq-hall
    Clock::time_point m_connectDeadline{};
    Clock::time_point m_nextAttempt{};
    bool m_inputOpen = true;
    bool m_quit = false;
    std::string m_pendingInput;  // a line read in part
};

}  // namespace zq::hall
