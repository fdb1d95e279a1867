// The BSD datagram port on real loopback sockets: readiness tests on broken descriptors, and datagrams that
// find no room in the socket's buffer.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/bsd_datagram_socket.h"
#include "support/raw_udp_socket.h"
#include "support/send_faults.h"

namespace zq::test {
namespace {

// Drives the datagram port over loopback and checks what it reports and what arrives. Datagrams
// carry a sequence number in their leading bytes, so a received list shows loss, order and
// duplicates at once. Where a full buffer is needed, a fault helper makes sends on one descriptor
// fail and a raw socket collects whatever still gets out. The other tests pair two ports, queue a
// run between HoldSends and Flush, and read it back through slots. Ports and helpers are local to
// each test, but sockets are closed explicitly.
constexpr const char* kLoopback = "127.0.0.1";

// Eight bytes: the number in host byte order, then four bytes of 0xAB. On a little-endian machine,
// 1 becomes 01 00 00 00 AB AB AB AB.
std::vector<uint8_t> Numbered(uint32_t n) {
    std::vector<uint8_t> d(8, 0xAB);
    std::memcpy(d.data(), &n, sizeof n);
    return d;
}

std::vector<uint32_t> Numbers(const std::vector<CRawUdpSocket::Datagram>& datagrams) {
    std::vector<uint32_t> numbers;
    for (const auto& d : datagrams) {
        uint32_t n = 0;
        // A datagram of the wrong size counts as 0 instead of being skipped. The lists compared
        // against never contain 0, so a damaged datagram fails the comparison.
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
    // The batch read reports a failure as zero filled slots, where the single read above returns
    // -1.
    EXPECT_EQ(port.ReadMany(socket, &slot, 1), 0);
}

TEST(BsdDatagramPort, DatagramsWithoutRoomWaitInOrderAndTheOldestGiveWayBeyondTheBound) {
    // Both errors mean there is no room at present, so the port must keep the datagram for either
    // one.
    for (int error : {EAGAIN, ENOBUFS}) {
        SCOPED_TRACE(std::strerror(error));
        CBsdDatagramSocketPort port;
        CSendFaults faults;
        CRawUdpSocket sink;
        const DatagramSocket socket = port.Open(0);
        ASSERT_NE(socket, kNoSocket);
        // Fifty more than the queue holds, so the bound is passed while the sends are still held.
        const uint32_t total = uint32_t(CBsdDatagramSocketPort::kMaxQueuedDatagrams) + 50;

        faults.Refuse(socket, error);
        port.HoldSends();
        for (uint32_t i = 0; i < total; ++i) {
            const auto d = Numbered(i);
            // Success here means accepted, not sent: the oldest of these are dropped later and
            // still return true.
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
        // The pass limit turns a backlog that never drains into a failed check instead of an
        // endless loop.
        for (int pass = 0; pass < 10000 && port.Backlog() > 0; ++pass) {
            faults.Refuse(socket, error, 2);
            port.HoldSends();
            port.Flush();
            for (uint32_t n : Numbers(sink.ReceiveAll())) received.push_back(n);
        }
        EXPECT_EQ(port.Backlog(), 0u);
        std::vector<uint32_t> expected;
        // Numbers 0 to total were sent, which is the bound plus 51 datagrams. The oldest 51, 0 to
        // 50, gave way, so the list starts at 51 and ends with the unheld send.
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
        // Even numbers go to the refused socket and odd ones to the free one, interleaved so that
        // a refusal at the head of the queue has sendable datagrams behind it.
        port.SendTo(i % 2 ? free : full, d.data(), d.size(), kLoopback, sink.Port());
    }
    port.Flush();
    EXPECT_EQ(Numbers(sink.ReceiveAll()), (std::vector<uint32_t>{1, 3, 5}));
    // Numbers 0, 2 and 4 are still waiting for the refused socket.
    EXPECT_EQ(port.Backlog(), 3u);

    // What cannot leave before its socket closes goes with it; a socket that gets the same descriptor
    // number sends none of it.
    port.Close(full);
    EXPECT_EQ(port.Backlog(), 0u);
    // The refusal has to be lifted before the reopen. Otherwise a leftover datagram would be
    // blocked by the fault, and the empty sink below would prove nothing.
    faults.Allow(full);
    const DatagramSocket reused = port.Open(0);
    ASSERT_NE(reused, kNoSocket);
    port.HoldSends();
    port.Flush();
    EXPECT_TRUE(sink.ReceiveAll().empty());
    port.Close(reused);
    port.Close(free);
}

TEST(BsdDatagramPort, ARunSentTogetherIsReadBackOneDatagramASlotInOrderAcrossReads) {
    // Held sends of one length leave as one segmented send, which the receiving kernel may hand over as one
    // joined read: each datagram must still come out alone, whichever call takes it.
    CBsdDatagramSocketPort sender, receiver;
    const DatagramSocket out = sender.Open(0);
    const DatagramSocket in = receiver.Open(0);
    ASSERT_NE(out, kNoSocket);
    ASSERT_NE(in, kNoSocket);
    const int inPort = receiver.LocalPort(in);
    constexpr uint32_t kCount = 11;
    sender.HoldSends();
    // The temporary vector is gone before Flush runs, so this relies on the port keeping its own
    // copy of held bytes.
    for (uint32_t n = 0; n < kCount - 1; ++n) sender.SendTo(out, Numbered(n).data(), 8, kLoopback, inPort);
    // Number 10 in a shorter datagram: only the last piece of a segmented send may be shorter than
    // the rest.
    const uint8_t shortLast[5] = {uint8_t(kCount - 1), 0, 0, 0, 0xCD};
    sender.SendTo(out, shortLast, sizeof shortLast, kLoopback, inPort);
    sender.Flush();

    std::vector<std::pair<long, uint32_t>> got;  // length, number
    uint8_t buffers[kCount][16];
    DatagramSlot slots[kCount];
    for (size_t i = 0; i < kCount; ++i) {
        slots[i].buffer = buffers[i];
        slots[i].capacity = sizeof buffers[i];
    }
    // Copies results out of the slots at once, because the next ReadMany reuses the same ones.
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) {
            uint32_t number = 0;
            std::memcpy(&number, slots[i].buffer, sizeof number);
            // The short datagram was written by hand with its number in the first byte, so that
            // byte is read directly, whatever the host byte order.
            got.push_back({slots[i].length, slots[i].length == 5 ? slots[i].buffer[0] : number});
            EXPECT_STREQ(slots[i].address, kLoopback);
            EXPECT_EQ(slots[i].port, sender.LocalPort(out));
        }
    };
    // One deadline covers both polling loops, so a lost datagram ends in a failed count, not a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!receiver.Waiting(in) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    take(receiver.ReadMany(in, slots, 3));
    uint8_t one[16];
    std::string address;
    int from = 0;
    // A single read between two batch reads must yield number 3, even if the batch before it took
    // only part of a joined read.
    const long length = receiver.Read(in, one, sizeof one, address, from);
    uint32_t number = 0;
    std::memcpy(&number, one, sizeof number);
    got.push_back({length, number});
    while (got.size() < kCount && std::chrono::steady_clock::now() < deadline) take(receiver.ReadMany(in, slots, 3));
    ASSERT_EQ(got.size(), kCount);
    for (uint32_t n = 0; n < kCount; ++n) {
        EXPECT_EQ(got[n].first, n + 1 < kCount ? 8 : 5) << n;
        EXPECT_EQ(got[n].second, n) << n;
    }
    // Nothing may be left over once all eleven have been taken.
    EXPECT_EQ(receiver.ReadMany(in, slots, 3), 0);
    sender.Close(out);
    receiver.Close(in);
}

TEST(BsdDatagramPort, DatagramsLongerThanTheSlotReportTheirFullLengthInARun) {
    CBsdDatagramSocketPort sender, receiver;
    const DatagramSocket out = sender.Open(0);
    const DatagramSocket in = receiver.Open(0);
    ASSERT_NE(out, kNoSocket);
    ASSERT_NE(in, kNoSocket);
    const std::vector<uint8_t> big(1500, 0x5A);
    sender.HoldSends();
    for (int i = 0; i < 3; ++i) sender.SendTo(out, big.data(), big.size(), kLoopback, receiver.LocalPort(in));
    sender.Flush();
    uint8_t buffers[4][64];
    DatagramSlot slots[4];
    // One slot more than the datagrams sent, so a datagram split in two could show up as a fourth
    // result.
    for (size_t i = 0; i < 4; ++i) {
        slots[i].buffer = buffers[i];
        slots[i].capacity = sizeof buffers[i];
    }
    int n = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (n < 3 && std::chrono::steady_clock::now() < deadline) n += receiver.ReadMany(in, slots + n, 4 - n);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < 3; ++i) {
        // The length is that of the datagram, not of the 64 bytes stored, so a caller can detect
        // truncation by comparing it with the capacity.
        EXPECT_EQ(slots[i].length, 1500);
        // The last byte of the slot shows that it was filled to its full capacity.
        EXPECT_EQ(buffers[i][63], 0x5A);
    }
    sender.Close(out);
    receiver.Close(in);
}

}  // namespace
}  // namespace zq::test
