// Exactly-once, in-order delivery through a lossy, duplicating, reordering relay.
#include <gtest/gtest.h>

#include <cmath>

#include "support/impairment_relay.h"
#include "udp_test_helpers.h"

namespace zq::test {
namespace {

struct GridCase {
    int loss, duplicate, reorder;
};

// Body sizes spread evenly on a log scale between 1 byte and 8 KiB, plus the piece boundaries.
std::vector<size_t> MixedSizes(size_t count) {
    std::mt19937 random(42);
    std::vector<size_t> sizes;
    const size_t boundaries[] = {1, 196, 197, 205, 206, 401, 410, 8192};
    for (size_t i = 0; i < count; ++i) {
        if (i < std::size(boundaries)) {
            sizes.push_back(boundaries[i]);
        } else {
            const double exponent = std::uniform_real_distribution<double>(0, 13)(random);
            sizes.push_back(std::max<size_t>(1, size_t(std::pow(2.0, exponent))));
        }
    }
    return sizes;
}

TEST(UdpDelivery, ThousandFramesArriveOnceAndInOrderThroughImpairment) {
    const GridCase grid[] = {
        {0, 0, 0},  {0, 0, 5},  {0, 5, 0},  {0, 5, 5},  {5, 0, 0},  {5, 0, 5},
        {5, 5, 0},  {5, 5, 5},  {20, 0, 0}, {20, 0, 5}, {20, 5, 0}, {20, 5, 5},
    };
    const std::vector<size_t> sizes = MixedSizes(1000);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i < sizes.size(); ++i) frames.push_back(MakeFrame(uint32_t(i), sizes[i]));

    for (const GridCase& g : grid) {
        SCOPED_TRACE(testing::Message() << "loss " << g.loss << "% dup " << g.duplicate << "% reorder " << g.reorder
                                        << "%");
        CChannelEnd sender;
        CChannelEnd receiver;
        CImpairmentRelay relay(sender.Port(), receiver.Port(), 1000u + g.loss * 100 + g.duplicate * 10 + g.reorder);
        uint32_t now = 0;

        // The handshake runs clean: a lost connect only fails the attempt (tested on its own).
        CUdpConnection* out = sender.channel.OpenConnection("127.0.0.1", relay.PortForA());
        uint32_t in = 0;
        for (int i = 0; i < 5; ++i) {
            now += 100;
            relay.Pump();
            TickNews r = receiver.Tick(now);
            if (!r.connected.empty()) in = r.connected.back();
            relay.Pump();
            sender.Tick(now);
        }
        ASSERT_EQ(out->State(), kStateConnected);
        ASSERT_NE(in, 0u);
        relay.SetImpairment({g.loss, g.duplicate, g.reorder});

        size_t nextToSend = 0;
        std::vector<std::vector<uint8_t>> received;
        const uint32_t limit = 3600 * 1000;  // one simulated hour
        while (received.size() < frames.size() && now < limit) {
            now += 100;
            // Keep the pieces in flight within the 500-piece limit of both maps: the receiver also holds the
            // acknowledged pieces of the frame in which the oldest unacknowledged one sits (at most 41).
            while (nextToSend < frames.size() && out->SendWindow() + CReliableLink::PiecesFor(frames[nextToSend].size()) <=
                                                     kMaxMapPieces - 41) {
                out->Send(frames[nextToSend].data(), frames[nextToSend].size());
                ++nextToSend;
            }
            TickNews s = sender.Tick(now);
            relay.Pump();
            TickNews r = receiver.Tick(now);
            relay.Pump();
            ASSERT_TRUE(s.lost.empty() && s.reset.empty() && s.failed.empty()) << "sender connection ended";
            ASSERT_TRUE(r.lost.empty() && r.reset.empty() && r.failed.empty()) << "receiver connection ended";
            for (auto& [handle, bytes] : r.frames) {
                ASSERT_EQ(handle, in);
                received.push_back(std::move(bytes));
            }
        }
        ASSERT_EQ(received.size(), frames.size()) << "stalled at simulated ms " << now;
        for (size_t i = 0; i < frames.size(); ++i) ASSERT_EQ(received[i], frames[i]) << "frame " << i;
        if (g.loss > 0) {
            EXPECT_GT(relay.FromA().datagrams, relay.FromB().datagrams) << "losses were resent";
        }
    }
}

// The network hands over the connect datagram twice, the copy late: the accepting side keeps the connection
// that the first one opened, since the connecting side goes on numbering its pieces on it.
TEST(UdpDelivery, ALateCopyOfTheConnectLosesNothing) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < 30; ++i) frames.push_back(MakeFrame(i, 300));
    int lateCopies = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        CChannelEnd sender;
        CChannelEnd receiver;
        CImpairmentRelay relay(sender.Port(), receiver.Port(), seed);
        // Only the connect is impaired: two copies, each held back behind one to three later datagrams.
        relay.SetImpairment({0, 100, 100});
        CUdpConnection* out = sender.channel.OpenConnection("127.0.0.1", relay.PortForA());
        relay.Pump();
        relay.SetImpairment({});

        uint32_t now = 0;
        size_t nextToSend = 0;
        int accepts = 0;
        std::vector<uint32_t> acceptedIn;
        std::vector<std::vector<uint8_t>> received;
        while (received.size() < frames.size() && now < 60000) {
            now += 100;
            // A frame a tick from the moment the connection is up, so pieces are numbered while the copy
            // is still on its way.
            if (out->State() == kStateConnected && nextToSend < frames.size()) {
                out->Send(frames[nextToSend].data(), frames[nextToSend].size());
                ++nextToSend;
            }
            TickNews s = sender.Tick(now);
            relay.Pump();
            TickNews r = receiver.Tick(now);
            relay.Pump();
            ASSERT_TRUE(s.lost.empty() && s.reset.empty() && s.failed.empty());
            ASSERT_TRUE(r.lost.empty() && r.reset.empty() && r.failed.empty()) << "the accepted connection was replaced";
            accepts += int(s.connected.size());
            acceptedIn.insert(acceptedIn.end(), r.connected.begin(), r.connected.end());
            for (auto& [handle, bytes] : r.frames) received.push_back(std::move(bytes));
        }
        EXPECT_EQ(acceptedIn.size(), 1u);
        EXPECT_EQ(received, frames);
        EXPECT_EQ(relay.FromA().delivered, relay.FromA().datagrams + 1) << "one copy more than was sent";
        // The copy is answered with an accept too; apart from the first, it is reported once more.
        if (accepts > 1) ++lateCopies;
    }
    EXPECT_GT(lateCopies, 0) << "no seed delivered the copy late";
}

}  // namespace
}  // namespace zq::test
