// The BSD datagram port on real loopback sockets: readiness tests on broken descriptors, and datagrams that
// find no room in the socket's buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/bsd_datagram_socket.h"
#include "support/raw_udp_socket.h"
#include "support/send_faults.h"

namespace zq::test {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

std::vector<uint8_t> Numbered(uint32_t n) {
    std::vector<uint8_t> d(8, 0xAB);
    std::memcpy(d.data(), &n, sizeof n);
    return d;
}

std::vector<uint32_t> Numbers(const std::vector<CRawUdpSocket::Datagram>& datagrams) {
    std::vector<uint32_t> numbers;
    for (const auto& d : datagrams) {
        uint32_t n = 0;
        if (d.bytes.size() == 8) std::memcpy(&n, d.bytes.data(), sizeof n);
        numbers.push_back(n);
    }
    return numbers;
}

TEST(BsdDatagramPort, ReadinessTestOfAClosedDescriptorReportsNothing) {
    CBsdDatagramSocketPort port;
    const DatagramSocket socket = port.Open(0);
    ASSERT_NE(socket, kNoSocket);
    port.Close(socket);
    // Every read fails the same way: the test must give up instead of trying again without end.
    EXPECT_FALSE(port.Waiting(socket));
    uint8_t buffer[64];
    std::string address;
    int from = 0;
    EXPECT_EQ(port.Read(socket, buffer, sizeof buffer, address, from), -1);
    DatagramSlot slot;
    slot.buffer = buffer;
    slot.capacity = sizeof buffer;
    EXPECT_EQ(port.ReadMany(socket, &slot, 1), 0);
}

TEST(BsdDatagramPort, DatagramsWithoutRoomWaitInOrderAndTheOldestGiveWayBeyondTheBound) {
    for (int error : {EAGAIN, ENOBUFS}) {
        SCOPED_TRACE(std::strerror(error));
        CBsdDatagramSocketPort port;
        CSendFaults faults;
        CRawUdpSocket sink;
        const DatagramSocket socket = port.Open(0);
        ASSERT_NE(socket, kNoSocket);
        const uint32_t total = uint32_t(CBsdDatagramSocketPort::kMaxQueuedDatagrams) + 50;

        faults.Refuse(socket, error);
        port.HoldSends();
        for (uint32_t i = 0; i < total; ++i) {
            const auto d = Numbered(i);
            EXPECT_TRUE(port.SendTo(socket, d.data(), d.size(), kLoopback, sink.Port()));
        }
        port.Flush();
        // An unheld send waits behind them instead of overtaking.
        const auto last = Numbered(total);
        EXPECT_TRUE(port.SendTo(socket, last.data(), last.size(), kLoopback, sink.Port()));
        EXPECT_TRUE(sink.ReceiveAll().empty());
        EXPECT_EQ(port.Backlog(), CBsdDatagramSocketPort::kMaxQueuedDatagrams);

        // Room for a few messages at each opportunity, as a draining buffer gives it.
        std::vector<uint32_t> received;
        for (int pass = 0; pass < 10000 && port.Backlog() > 0; ++pass) {
            faults.Refuse(socket, error, 2);
            port.HoldSends();
            port.Flush();
            for (uint32_t n : Numbers(sink.ReceiveAll())) received.push_back(n);
        }
        EXPECT_EQ(port.Backlog(), 0u);
        std::vector<uint32_t> expected;
        for (uint32_t i = total + 1 - uint32_t(CBsdDatagramSocketPort::kMaxQueuedDatagrams); i <= total; ++i)
            expected.push_back(i);
        EXPECT_EQ(received, expected);
        port.Close(socket);
    }
}

TEST(BsdDatagramPort, ASocketWithoutRoomHoldsBackOnlyItsOwnDatagramsAndClosingDropsThem) {
    CBsdDatagramSocketPort port;
    CSendFaults faults;
    CRawUdpSocket sink;
    const DatagramSocket full = port.Open(0), free = port.Open(0);
    ASSERT_NE(full, kNoSocket);
    ASSERT_NE(free, kNoSocket);
    faults.Refuse(full, EAGAIN);
    port.HoldSends();
    for (uint32_t i = 0; i < 6; ++i) {
        const auto d = Numbered(i);
        port.SendTo(i % 2 ? free : full, d.data(), d.size(), kLoopback, sink.Port());
    }
    port.Flush();
    EXPECT_EQ(Numbers(sink.ReceiveAll()), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(port.Backlog(), 3u);

    // What cannot leave before its socket closes goes with it; a socket that gets the same descriptor
    // number sends none of it.
    port.Close(full);
    EXPECT_EQ(port.Backlog(), 0u);
    faults.Allow(full);
    const DatagramSocket reused = port.Open(0);
    ASSERT_NE(reused, kNoSocket);
    port.HoldSends();
    port.Flush();
    EXPECT_TRUE(sink.ReceiveAll().empty());
    port.Close(reused);
    port.Close(free);
}

}  // namespace
}  // namespace zq::test
