// zq itself, as the hall starts it: the per-user instance lock and the quit signal.
#include <gtest/gtest.h>

#include <chrono>

#include "support/scripted_http_server.h"
#include "support/temp_folder.h"
#include "tests/e2e/qt/x11/gui_process.h"

namespace zq {
namespace {

using namespace std::chrono_literals;

std::string ConfigResponse() {
    // A server that does not answer: the client stays idle until a hall hands it a user.
    const std::string xml = "<?xml version=\"1.0\"?><root><FriendSrv Server_id=\"1\" ip=\"127.0.0.1\" port=\"9\""
                            " tailid=\"0,1,2,3,4,5,6,7,8,9\"/></root>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

class ClientAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        zq = gui::BuiltProgram("ui/shell/qt/zq");
        if (zq.empty()) GTEST_SKIP() << "zq is not built";
        program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http.Url("/cfg") + "\n");
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "offscreen"}, {"ZQ_PROGRAM_FOLDER", program.Path()},
                {"ZQ_RUNTIME_DIR", runtime.Path()},  {"XDG_CONFIG_HOME", config.Path()},
                {"ZQ_TRACE", "1"},                   {"ZQ_NO_SHELL", "1"}};
    }
    static auto Line(const std::string& text) {
        return [text](const std::string& l) { return l == text; };
    }

    std::string zq;
    test::CScriptedHttpServer http{ConfigResponse()};
    test::CTempFolder program, runtime, config;
};

TEST_F(ClientAppTest, ASecondClientRefusesAndTheQuitSignalEndsTheFirst) {
    gui::CGuiProcess first(zq, {}, Env());
    ASSERT_TRUE(first.Started());
    // Up and hidden behind its (here missing) tray icon.
    ASSERT_TRUE(first.WaitFor(Line("window hidden"), 20s)) << first.Output();

    gui::CGuiProcess second(zq, {}, Env());
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitExit(gui::Clock::now() + 20s), 3) << second.Output();
    EXPECT_NE(second.Output().find("already running"), std::string::npos) << second.Output();
    EXPECT_EQ(second.Output().find("window"), std::string::npos) << second.Output();

    // SIGTERM is the quit request: the window is destroyed and the client ends normally.
    EXPECT_EQ(first.Stop(10s), 0) << first.Output();
    EXPECT_TRUE(first.WaitFor(Line("window destroyed"), 0ms)) << first.Output();

    // The lock went with it.
    gui::CGuiProcess third(zq, {}, Env());
    EXPECT_TRUE(third.WaitFor(Line("window hidden"), 20s)) << third.Output();
    EXPECT_EQ(third.Stop(10s), 0) << third.Output();
}

// The configuration download's lines on standard output reach a pipe as they are written, in order with the
// trace lines on standard error, not when the process ends.
TEST_F(ClientAppTest, StandardOutputLinesArriveWhileTheClientRuns) {
    gui::CGuiProcess client(zq, {}, Env());
    ASSERT_TRUE(client.Started());
    const auto hidden = client.WaitFor(Line("window hidden"), 20s);
    ASSERT_TRUE(hidden) << client.Output();
    const auto download = client.WaitFor([](const std::string& l) { return l.rfind("recv: ", 0) == 0; }, 5s);
    EXPECT_TRUE(download) << client.Output();
    if (download) {
        EXPECT_LT(*download, *hidden) << client.Output();
    }
    EXPECT_EQ(client.Stop(10s), 0) << client.Output();
}

}  // namespace
}  // namespace zq
