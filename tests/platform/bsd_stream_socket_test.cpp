/*
 * Checks that CBsdStreamSocket shows BSD sockets through Winsock conventions: error numbers,
 * blocking receives with a timeout, and event callbacks. Real loopback connections are used, with
 * the peer end held as a plain descriptor so that the test decides when data or an end of stream
 * arrives. Events come out as the manual loop is pumped, so nothing is recorded between pumps.
 */
#include "platform/bsd_stream_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/manual_event_loop.h"
#include "support/proxy_servers.h"

namespace zq {
namespace {

TEST(BsdStreamSocket, ErrnoValuesBecomeWinsockNumbers) {
    const std::pair<int, int> cases[] = {
        {0, 0},
        {EINVAL, kWsaInvalidArgument},
        {EAGAIN, kWsaWouldBlock},
        {EINPROGRESS, kWsaWouldBlock},
        {ECONNREFUSED, kWsaConnRefused},
        {ECONNRESET, kWsaConnReset},
        {ETIMEDOUT, kWsaTimedOut},
        {ENOTCONN, kWsaNotConnected},
        {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065},
    };
    for (const auto& [errnoValue, wsa] : cases) {
        SCOPED_TRACE(errnoValue);
        EXPECT_EQ(CBsdStreamSocket::WsaError(errnoValue), wsa);
    }
}

TEST(BsdStreamSocket, BlockingReceiveEndsAtItsTimeOut) {
    test::CManualEventLoop loop;
    CBsdStreamSocket port(loop);
    test::CLoopbackListener listener;
    const SocketHandle s = port.CreateSocket();
    ASSERT_TRUE(port.Connect(s, {0x7F000001, listener.Port()}));
    const int peer = listener.Accept();  // silent
    // The accepted peer sends nothing, so Receive can end only through this 20 ms limit, which
    // comes back as -1 with kWsaTimedOut.
    ASSERT_TRUE(port.SetReceiveTimeout(s, 20));
    char byte;
    EXPECT_EQ(port.Receive(s, &byte, 1), -1);
    EXPECT_EQ(port.LastError(), kWsaTimedOut);
    port.Close(s);
    EXPECT_EQ(port.Receive(s, &byte, 1), -1);
    EXPECT_EQ(port.LastError(), kWsaNotSocket);
    ::close(peer);
}

TEST(BsdStreamSocket, ReadableIsReportedAgainOnlyAfterAReceive) {
    test::CManualEventLoop loop;
    CBsdStreamSocket port(loop);
    test::CLoopbackListener listener;
    std::vector<std::pair<int, int>> events;
    const SocketHandle s = port.CreateSocket();
    ASSERT_TRUE(port.SelectEvents(s, kFdRead | kFdConnect | kFdClose, [&](SocketHandle, int event, int error) {
        events.push_back({event, error});
    }));
    // With SelectEvents in force, Connect reports kWsaWouldBlock and the result follows as a
    // kFdConnect event. The test above, without SelectEvents, gets true straight from Connect.
    EXPECT_FALSE(port.Connect(s, {0x7F000001, listener.Port()}));
    EXPECT_EQ(port.LastError(), kWsaWouldBlock);
    const int peer = listener.Accept();
    ASSERT_TRUE(loop.PumpUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{kFdConnect, 0}}));

    ASSERT_EQ(::send(peer, "ab", 2, 0), 2);
    auto pumped = [&] {
        events.clear();
        loop.PumpUntil([&] { return !events.empty(); }, 20);
        // Three more rounds without waiting would catch a repeated event, as the first pump stops
        // at the first one.
        for (int i = 0; i < 3; ++i) loop.PumpFds(0);
        return events;
    };
    using Events = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pumped(), (Events{{kFdRead, 0}}));  // once, though the bytes stay
    char byte;
    ASSERT_EQ(port.Receive(s, &byte, 1), 1);
    EXPECT_EQ(pumped(), (Events{{kFdRead, 0}}));
    ASSERT_EQ(port.Receive(s, &byte, 1), 1);
    ::close(peer);
    EXPECT_EQ(pumped(), (Events{{kFdClose, 0}}));
    EXPECT_EQ(port.Receive(s, &byte, 1), 0);
    EXPECT_EQ(pumped(), Events{});
    port.Close(s);
}

}  // namespace
}  // namespace zq
