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

}  // namespace
}  // namespace zq::test
