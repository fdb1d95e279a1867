// The rendezvous server's per-source limit, with the clock given by the test.
#include "server/probe_rate_limit.h"

#include <gtest/gtest.h>

namespace zq::server {
namespace {

// Adds up the results of Allow, so the value is how many of the probes passed; the clock stands
// still within one call and nothing refills between them.
int Allowed(CProbeRateLimit& limit, uint32_t source, uint32_t nowMs, int probes) {
    int n = 0;
    for (int i = 0; i < probes; ++i) n += limit.Allow(source, nowMs);
    return n;
}

TEST(ProbeRateLimitTest, EachSourceGetsItsBurstThenTheSteadyRate) {
    CProbeRateLimit limit(10, 4, 100);
    EXPECT_EQ(Allowed(limit, 1, 0, 15), 10);
    EXPECT_EQ(Allowed(limit, 2, 0, 15), 10) << "another source has a bucket of its own";
    EXPECT_EQ(Allowed(limit, 1, 249, 5), 0) << "a quarter second less a millisecond: not one probe yet";
    EXPECT_EQ(Allowed(limit, 1, 250, 5), 1);
    EXPECT_EQ(Allowed(limit, 1, 1250, 10), 4);
    EXPECT_EQ(Allowed(limit, 1, 100000, 20), 10) << "a long pause fills the bucket, no further";
    // The clock wraps.
    EXPECT_EQ(Allowed(limit, 3, 0xFFFFFF00u, 20), 10);
    // The unsigned difference from 0xFFFFFF00 to 0x100 is 512 ms across the wrap, which at 4
    // probes a second refills 2.048, so 2 pass.
    EXPECT_EQ(Allowed(limit, 3, 0x00000100u, 20), 2);
}

TEST(ProbeRateLimitTest, TheTableStaysBoundedAndDropsTheLeastRecentlySeenSource) {
    CProbeRateLimit limit(2, 1, 3);
    // Time stays at 0 for the whole test, so no bucket refills: a source that gets 2 again was
    // forgotten, one that gets 0 was kept.
    for (uint32_t source = 1; source <= 3; ++source) EXPECT_EQ(Allowed(limit, source, 0, 3), 2);
    EXPECT_EQ(Allowed(limit, 1, 0, 1), 0);  // seen again: 2 is now the least recent
    EXPECT_EQ(Allowed(limit, 4, 0, 3), 2);
    EXPECT_EQ(limit.Size(), 3u);
    EXPECT_EQ(Allowed(limit, 1, 0, 1), 0) << "kept, still empty";
    EXPECT_EQ(Allowed(limit, 3, 0, 1), 0) << "kept, still empty";
    EXPECT_EQ(Allowed(limit, 2, 0, 3), 2) << "dropped, so it starts afresh";
    EXPECT_EQ(limit.Size(), 3u);
}

}  // namespace
}  // namespace zq::server
