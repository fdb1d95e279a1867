// End-to-end: zq-server's commands on a data folder whose zq.db lost its content.
#include <gtest/gtest.h>

#include "support/server_process.h"

namespace zq::test {
namespace {

using e2e::CServerProcess;

TEST(ServerTool, AnEmptiedDatabaseIsRefusedWithTheReasonUnlessCreateDbIsGiven) {
    if (CServerProcess::BinaryPath().empty()) GTEST_SKIP() << "zq-server not found";
    CServerProcess server;
    server.WriteDataFile("zq.db", "");  // e.g. truncated by a full disk or a careless copy
    const std::vector<std::string> addUser{"add-user",   "--data", server.DataPath(), "--account", "alice",
                                           "--password", "pw",     "--nickname",      "Alice"};
    const auto refused = server.RunTool(addUser);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("holds no ZQ database"), std::string::npos) << refused.errors;
    EXPECT_NE(refused.errors.find("--create-db"), std::string::npos) << refused.errors;
    EXPECT_FALSE(server.Start()) << "serve refuses it as well";

    std::vector<std::string> create = addUser;
    create.push_back("--create-db");
    const auto created = server.RunTool(create);
    EXPECT_EQ(created.exitCode, 0) << created.errors;
    EXPECT_EQ(created.output, "10001\n");
    EXPECT_TRUE(server.Start()) << "once it holds the schema\n" << server.Diagnostics();
    if (server.Running()) {
        EXPECT_EQ(server.Stop(), 0);
    }
}

}  // namespace
}  // namespace zq::test
