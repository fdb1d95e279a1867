// zq-text's settings window, driven through its commands against a real zq-server and zq-hall: the values
// set in the window reach the user's setting.ini on apply and OK, and a cancel leaves them as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

// Empty when ZQ_BINARY_DIR is unset or empty, or when the file is missing or not executable, so
// SetUp needs only an empty() check. With /build as the folder, tools/hall/zq-hall becomes
// /build/tools/hall/zq-hall.
std::string Binary(const std::string& relative) {
    const char* dir = std::getenv("ZQ_BINARY_DIR");
    if (!dir || !*dir) return {};
    const std::string path = std::string(dir) + "/" + relative;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

class ZqTextSettings : public ::testing::Test {
protected:
    void SetUp() override {
        m_textBinary = Binary("frontends/text/zq-text");
        m_hallBinary = Binary("tools/hall/zq-hall");
        // A skip or a failed ASSERT here returns from SetUp, and gtest then leaves out the test
        // body, so the body can count on a running server and a nonzero m_userId.
        if (m_textBinary.empty() || m_hallBinary.empty() || CServerProcess::BinaryPath().empty())
            GTEST_SKIP() << "zq-text, zq-server or zq-hall is not built: build them and run with ZQ_BINARY_DIR set "
                            "to the build folder (ctest sets it)";
        m_userId = m_server.AddUser(kAccount, kPassword, "小白");
        ASSERT_NE(m_userId, 0) << m_server.LastToolErrors();
        ASSERT_TRUE(m_server.Start()) << m_server.Diagnostics();
        // Written once the server runs, because the address carries its port, and before any
        // client is started with this program folder.
        m_program.Write(
            "ZQ.ini", "[common]\nSrvConfigXml=http://127.0.0.1:" + std::to_string(m_server.HttpPort()) + "/zqconfig\n");
    }

    // Both processes get the same map, so they share one runtime folder, and their settings and
    // data stay in temporary folders instead of the user's home.
    std::map<std::string, std::string> Env() const {
        return {{"ZQ_PROGRAM_FOLDER", m_program.Path()},
                {"ZQ_RUNTIME_DIR", m_runtime.Path()},
                {"XDG_CONFIG_HOME", m_home / "config"},
                {"XDG_DATA_HOME", m_home / "data"}};
    }

    // zq-text and zq-hall, the user logged in.
    void StartLoggedIn() {
        m_client = std::make_unique<CLineProcess>(m_textBinary, std::vector<std::string>{}, Env());
        // The hall starts only after the client has reported its hidden window, and the online
        // caption is awaited last, since it depends on the hall being linked.
        ASSERT_TRUE(m_client->WaitForLine("window: hidden")) << m_client->Output();
        m_hall = std::make_unique<CLineProcess>(
            m_hallBinary,
            std::vector<std::string>{"--server", "http://127.0.0.1:" + std::to_string(m_server.HttpPort()), "--account",
                                     kAccount, "--password", kPassword},
            Env());
        ASSERT_TRUE(m_hall->WaitForLine("link up")) << m_hall->Output();
        ASSERT_TRUE(m_client->WaitForLine("caption: 小白（在线）")) << m_client->Output();
    }

    // Reads the file anew on each call, so every check sees what is stored at that moment.
    std::string Setting() const { return m_program.Read(std::to_string(m_userId) + "/setting.ini"); }

    // Members are destroyed in reverse order: the hall and the client are ended first, then their
    // folders go, then the server.
    std::string m_textBinary, m_hallBinary;
    CServerProcess m_server;
    CTempFolder m_program;
    CTempFolder m_runtime;
    CTempFolder m_home;
    int32_t m_userId = 0;
    std::unique_ptr<CLineProcess> m_client;
    std::unique_ptr<CLineProcess> m_hall;
};

TEST_F(ZqTextSettings, ExitModeSetInTheWindowIsSavedOnApplyAndOkButNotOnCancel) {
    StartLoggedIn();
    struct Step {
        const char* command;
        std::vector<std::string> lines;  // in this order
        const char* stored;              // "ExitMode=N" expected in setting.ini afterwards, or nothing
    };
    // The steps share one client and build on each other: mode 1 is applied, 2 is set and
    // cancelled, so the file still holds 1 and the reopened window shows 1. Moving or removing a
    // step changes what later ones should expect.
    const Step steps[] = {
        {"settings-apply", {"error: the settings window is not open (settings opens it)"}, nullptr},
        {"settings",
         {"settings: page 0 个人资料", "settings: exitmode=0", "settings: shown 蓝鸽设置 account=" + kAccount},
         nullptr},
        {"settings-page 3", {"settings: page 3 其它设置"}, nullptr},
        {"settings-set exitmode 7", {"error: settings-set exitmode needs 0, 1 or 2"}, nullptr},
        {"settings-set exitmode 1", {"settings: exitmode=1"}, nullptr},
        {"settings-apply", {"notice: 更改设置已应用"}, "ExitMode=1"},
        {"settings-set exitmode 2", {"settings: exitmode=2"}, nullptr},
        {"settings-cancel", {"settings: closed cancel"}, "ExitMode=1"},
        // The face click brings the same window back with the applied value, not the cancelled one.
        {"face", {"settings: exitmode=1", "settings: shown 蓝鸽设置 account=" + kAccount}, nullptr},
        {"settings-set exitmode 0", {"settings: exitmode=0"}, nullptr},
        {"settings-ok", {"settings: closed ok"}, "ExitMode=0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(m_client->Write(step.command));
        // Each wait starts after the line matched last. The "settings: exitmode=1" expected after
        // face must therefore be a new line, not the one printed when the value was set.
        for (const std::string& line : step.lines)
            EXPECT_TRUE(m_client->WaitForLine(line)) << line << "\n" << m_client->Output();
        // A null stored means the file is not looked at for that step; it does not claim that the
        // file is unchanged.
        if (step.stored) {
            // The file is read only after the reply to a second command, as the printed line alone
            // does not show that the first command is finished.
            ASSERT_TRUE(m_client->Write("status"));  // the command before it has been handled
            ASSERT_TRUE(m_client->WaitForLine([](const std::string& l) { return l.rfind("status: ", 0) == 0; }));
            EXPECT_NE(Setting().find(step.stored), std::string::npos) << Setting();
        }
    }
    // One window for both ways in.
    EXPECT_EQ(m_client->LinesStarting("settings: page 0").size(), 1u) << m_client->Output();
    m_client->Signal(SIGTERM);
    // WaitExit is empty on a timeout and gives 143 (128 + 15) if SIGTERM itself ended the process;
    // both differ from 0, so only a normal exit passes.
    EXPECT_EQ(m_client->WaitExit(), 0) << m_client->Output();
}

}  // namespace
}  // namespace zq
