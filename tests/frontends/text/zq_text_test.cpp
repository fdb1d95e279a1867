// zq-text, the real binary, with a real zq-server (configuration document, sign-in, login over UDP) and a real
// zq-hall on the client's hall link. Binaries come from ZQ_BINARY_DIR; the tests skip when one is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "line_process.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CLineProcess;
using test::CTempFolder;
using test::e2e::CServerProcess;

const std::string kAccount = "xiaobai";
const std::string kPassword = "pw-1";
const std::string kNickname = "小白";
const std::string kOnlineCaption = "caption: 小白（在线）";
const std::string kOfflineCaption = "caption: 小白（离线）";

std::string Binary(const std::string& relative) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    if (!dir || !*dir) return {};
    const std::string path = std::string(dir) + "/" + relative;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool StartsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

class ZqText : public ::testing::Test {
protected:
    void SetUp() override {
        m_textBinary = Binary("frontends/text/zq-text");
        m_hallBinary = Binary("tools/hall/zq-hall");
        if (m_textBinary.empty() || m_hallBinary.empty() || CServerProcess::BinaryPath().empty())
            GTEST_SKIP() << "zq-text, zq-server or zq-hall is not built: build the targets zq-text, zq-server and "
                            "zq-hall and run with ZQ_BINARY_DIR set to the build folder (ctest sets it)";
        m_userId = m_server.AddUser(kAccount, kPassword, kNickname);
        ASSERT_NE(m_userId, 0) << m_server.LastToolErrors();
        ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
        WriteProgramIni(m_server.HttpPort());
    }

    void WriteProgramIni(int httpPort) const {
        m_program.Write("ZQ.ini",
                        "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(httpPort) + "/zqconfig\n");
    }
    // The user's own setting file, read when the hall hands the user over.
    void WriteUserSetting(const std::string& lines) const {
        const std::string folder = m_program / std::to_string(m_userId);
        ::mkdir(folder.c_str(), 0700);
        std::ofstream(folder + "/setting.ini") << "[common]\n" << lines;
    }

    std::map<std::string, std::string> Env() const {
        return {{"ZQ_PROGRAM_FOLDER", m_program.Path()},
                {"ZQ_RUNTIME_DIR", m_runtime.Path()},
                {"XDG_CONFIG_HOME", m_home / "config"},
                {"XDG_DATA_HOME", m_home / "data"}};
    }

    // zq-text started; its start-up lines checked in order.
    std::unique_ptr<CLineProcess> StartClient(const std::vector<std::string>& args = {},
                                              std::map<std::string, std::string> env = {}, int inputFd = -1) {
        auto all = Env();
        all.merge(env);
        auto client = std::make_unique<CLineProcess>(m_textBinary, args, all, inputFd);
        EXPECT_TRUE(client->Started());
        for (const char* line : {"title: 蓝鸽", "tray: icon 248"})
            EXPECT_TRUE(client->WaitForLine(line)) << line << "\n" << client->Output();
        // Ctrl+Alt with 0x78 and with X, under one atom.
        const auto first = client->WaitForLine([](const std::string& l) {
            return StartsWith(l, "hotkey: register ") && l.find(" 3 0x78 ok") != std::string::npos;
        });
        EXPECT_TRUE(first) << client->Output();
        if (first) {
            const std::string id = first->substr(17, first->find(' ', 17) - 17);
            EXPECT_TRUE(client->WaitForLine("hotkey: register " + id + " 3 0x58 ok")) << client->Output();
        }
        EXPECT_TRUE(client->WaitForLine("caption: 登录中")) << client->Output();
        EXPECT_TRUE(client->WaitForLine("window: hidden")) << client->Output();
        // The configuration came from the server: no notice about it.
        EXPECT_TRUE(client->LinesStarting("notice:").empty()) << client->Output();
        return client;
    }

    // zq-hall signed in as the user, linking to the client.
    std::unique_ptr<CLineProcess> StartHall() {
        auto hall = std::make_unique<CLineProcess>(
            m_hallBinary,
            std::vector<std::string>{"--server", "http://127.0.0.1:" + std::to_string(m_server.HttpPort()),
                                     "--account", kAccount, "--password", kPassword},
            Env());
        EXPECT_TRUE(hall->WaitForLine("link up")) << hall->Output();
        return hall;
    }

    // The hall hands the user over; the client logs in over UDP: the tray blinks while connecting, then the
    // caption shows the nickname.
    void ExpectLogin(CLineProcess& client) {
        for (const std::string& line : {std::string("tray: animate [248 137] every 500 ms"), std::string("tray: stop"),
                                        std::string("tray: icon 248"), kOnlineCaption})
            EXPECT_TRUE(client.WaitForLine(line)) << line << "\n" << client.Output();
    }

    // Exit code 0 with the tear-down: window, tray icon and both hot-key combinations gone.
    static void ExpectCleanExit(CLineProcess& client) {
        EXPECT_EQ(client.WaitExit(), 0) << client.Output();
        ASSERT_TRUE(client.WaitOutputEnd());
        for (const char* line : {"window: destroyed", "tray: removed"})
            EXPECT_EQ(client.LinesStarting(line).size(), 1u) << line << "\n" << client.Output();
        EXPECT_EQ(client.LinesStarting("hotkey: unregister ").size(), 2u) << client.Output();
    }

    std::string m_textBinary, m_hallBinary;
    CServerProcess m_server;
    CTempFolder m_program;
    CTempFolder m_runtime;
    CTempFolder m_home;
    int32_t m_userId = 0;
};

// Standard input ends at once: the client keeps running, logs in when the hall comes and ends on the signal,
// releasing the hall link on its way out.
TEST_F(ZqText, KeepsRunningAfterItsInputEndsAndEndsCleanlyOnASignal) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        auto client = StartClient();
        client->CloseInput();
        ASSERT_TRUE(client->WaitForLine("input: ended")) << client->Output();
        auto hall = StartHall();
        ExpectLogin(*client);

        client->Signal(signal);
        ExpectCleanExit(*client);
        EXPECT_TRUE(hall->WaitForLine("link closed")) << hall->Output();
    }
}

TEST_F(ZqText, CommandsReachTheCore) {
    auto client = StartClient();
    auto hall = StartHall();
    ExpectLogin(*client);

    struct Step {
        const char* command;
        std::vector<std::string> lines;  // in this order
    };
    const std::string user = std::to_string(m_userId);
    const Step steps[] = {
        {"status", {"status: logged-in user=" + user + " udp-mode=1 hall=1"}},
        {"offline", {"tray: icon 224", kOfflineCaption}},
        {"online", {"tray: icon 248", kOnlineCaption}},
        {"show", {"window: shown"}},  // the first show was turned into hiding at start; this one shows
        {"close", {"window: hidden"}},
        {"tray-click", {"window: shown", "window: front"}},
        {"minimise", {"window: minimised"}},
        {"tray-click", {"window: restored", "window: front"}},
        {"tray-menu",
         {"window: front", "tray: menu Marlo游戏=32778, *我的收件箱=32779, 设置=32790, -, "
                           "我的状态(上线=32780, 离线=32781), 打开蓝鸽=32782, 退出=32783"}},
        {"command 32781", {kOfflineCaption}},
        {"frobnicate", {"error: unknown command frobnicate (help lists them)"}},
        {"command x", {"error: command needs one number: command N"}},
        {"exit", {"window: destroyed"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(client->Write(step.command));
        for (const std::string& line : step.lines) EXPECT_TRUE(client->WaitForLine(line)) << line << "\n" << client->Output();
    }
    ExpectCleanExit(*client);
}

// The hall closes while the exit mode asks: the answer comes from the option (or cancel without a terminal),
// and the client ends only on a yes.
TEST_F(ZqText, HallExitIsAnsweredUnattended) {
    struct Case {
        std::vector<std::string> args;
        int exitMode;
        std::string answer;
        bool ends;
        int storedMode;  // "ExitMode" afterwards
    };
    const Case cases[] = {
        {{"--no"}, 2, "confirm: 是否关闭好友客户端 -> no", false, 2},
        {{}, 2, "confirm: 是否关闭好友客户端 -> no", false, 2},
        {{"--yes"}, 2, "confirm: 是否关闭好友客户端 -> yes", true, 2},
        {{"--no"}, 10, "dialog: exit-choice preset 1 -> choice 1 kept-running", false, 1},
        {{"--yes"}, 10, "dialog: exit-choice preset 1 -> choice 1 closed", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + (c.args.empty() ? " (no option)" : " " + c.args[0]));
        WriteUserSetting("ExitMode=" + std::to_string(c.exitMode) + "\n");
        auto client = StartClient(c.args);
        auto hall = StartHall();
        ExpectLogin(*client);
        ASSERT_TRUE(hall->Write("exit"));
        EXPECT_TRUE(client->WaitForLine(c.answer)) << client->Output();
        if (c.ends) {
            ExpectCleanExit(*client);
        } else {
            ASSERT_TRUE(client->Write("status"));
            EXPECT_TRUE(client->WaitForLine("status: logged-in user=" + std::to_string(m_userId) +
                                            " udp-mode=1 hall=0"))
                << client->Output();
            client->Signal(SIGTERM);
            ExpectCleanExit(*client);
        }
        const std::string setting = m_program.Read(std::to_string(m_userId) + "/setting.ini");
        EXPECT_NE(setting.find("ExitMode=" + std::to_string(c.storedMode)), std::string::npos) << setting;
    }
}

// On a terminal the question is asked, and the core keeps serving the hall while the answer is awaited.
TEST_F(ZqText, OnATerminalAsksAndKeepsRunningUntilTheAnswer) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    auto typeLine = [&](const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(master, text.data(), text.size()), ssize_t(text.size()));
    };
    WriteUserSetting("ExitMode=2\n");
    auto client = StartClient({}, {}, slave);
    ::close(slave);
    auto hall = StartHall();
    ExpectLogin(*client);

    ASSERT_TRUE(hall->Write("exit"));
    EXPECT_TRUE(client->WaitForLine("ask: 是否关闭好友客户端 [yes/no]")) << client->Output();
    ASSERT_TRUE(hall->Write("show"));  // handled inside the question's run of the loop
    EXPECT_TRUE(client->WaitForLine("window: shown")) << client->Output();
    typeLine("no");
    EXPECT_TRUE(client->WaitForLine("confirm: 是否关闭好友客户端 -> no")) << client->Output();
    typeLine("status");  // a command again once the answer came
    EXPECT_TRUE(client->WaitForLineStarting("status: logged-in")) << client->Output();
    typeLine("exit");
    ExpectCleanExit(*client);
    ::close(master);
}

// The friend server goes away after the configuration was read: two UDP attempts and one over TCP fail, then
// the five-minute wait before the next attempt, which ZQ_TIME_SCALE shortens to three seconds.
TEST_F(ZqText, TimeScaleShortensTheWaitBeforeTheNextAttempt) {
    auto client = StartClient({}, {{"ZQ_TIME_SCALE", "100"}});
    CServerProcess signIn;  // a second server only signs the hall in; the client's server is stopped
    ASSERT_NE(signIn.AddUser(kAccount, kPassword, kNickname), 0) << signIn.LastToolErrors();
    ASSERT_TRUE(signIn.Start()) << signIn.Diagnostics();
    ASSERT_EQ(m_server.Stop(), 0);
    auto hall = std::make_unique<CLineProcess>(
        m_hallBinary,
        std::vector<std::string>{"--server", "http://127.0.0.1:" + std::to_string(signIn.HttpPort()), "--account",
                                 kAccount, "--password", kPassword},
        Env());
    ASSERT_TRUE(hall->WaitForLine("link up")) << hall->Output();

    // Attempts 1 and 2 over UDP, 3 over TCP, then 4 after the wait.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(client->WaitForLine("tray: animate [248 137] every 500 ms")) << client->Output();
        if (attempt == 3) {
            ASSERT_TRUE(client->Write("status"));
            EXPECT_TRUE(client->WaitForLineStarting("status: logging-in user=")) << client->Output();
        }
    }
    EXPECT_TRUE(client->LinesStarting("caption: 小白").empty()) << client->Output();
    client->Signal(SIGTERM);
    ExpectCleanExit(*client);
}

// No UDP friend port: the two UDP attempts time out and the client logs in over TCP.
TEST_F(ZqText, LogsInOverTcpWhenTheServersUdpPortIsClosed) {
    ASSERT_EQ(m_server.Stop(), 0);
    m_server.SetServeOptions({"--no-udp"});
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    WriteProgramIni(m_server.HttpPort());
    auto client = StartClient({}, {{"ZQ_TIME_SCALE", "20"}});
    auto hall = StartHall();
    EXPECT_TRUE(client->WaitForLine(kOnlineCaption)) << client->Output();
    ASSERT_TRUE(client->Write("status"));
    EXPECT_TRUE(client->WaitForLineStarting("status: logged-in user=" + std::to_string(m_userId) + " udp-mode=0"))
        << client->Output();
    EXPECT_EQ(m_server.Stats()["tcp_links"], 1);
    client->Signal(SIGTERM);
    ExpectCleanExit(*client);
}

// The server is killed while the client is logged in and comes back on the same ports: the silent UDP link
// breaks, the attempt cycle runs again and the same hall ticket (kept by the server) logs the user in again.
TEST_F(ZqText, ComesBackAfterTheServerWasKilledAndRestarted) {
    auto client = StartClient({}, {{"ZQ_TIME_SCALE", "100"}});
    auto hall = StartHall();
    ExpectLogin(*client);
    const std::vector<std::string> ports = m_server.SamePorts();
    m_server.Kill9();
    m_server.SetServeOptions(ports);
    ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
    EXPECT_TRUE(client->WaitForLine(kOnlineCaption)) << client->Output();  // the second login
    EXPECT_EQ(m_server.Stats()["online"], 1);
    client->Signal(SIGTERM);
    ExpectCleanExit(*client);
}

}  // namespace
}  // namespace zq
