#include "server/ticket_table.h"

#include <gtest/gtest.h>

#include <string>

namespace zq::server {
namespace {

constexpr int64_t kNow = 1700000000;

TEST(TicketTableLimits, FailuresCountPerSourceAndAccountAndASuccessClearsThem) {
    CTicketTable table;
    for (int i = 0; i < kMaxFailuresPerMinute; ++i) EXPECT_TRUE(table.BeginAttempt("10.0.0.1", "id:1", kNow)) << i;
    EXPECT_FALSE(table.BeginAttempt("10.0.0.1", "id:1", kNow)) << "the sixth, unchecked";
    EXPECT_TRUE(table.BeginAttempt("10.0.0.2", "id:1", kNow)) << "another source, the same account";
    EXPECT_TRUE(table.BeginAttempt("10.0.0.1", "id:2", kNow)) << "the same source, another account";
    EXPECT_TRUE(table.BeginAttempt("10.0.0.1", "id:1", kNow + 60)) << "the minute is over";

    table.AttemptSucceeded("10.0.0.2", "id:1");
    for (int i = 0; i < kMaxFailuresPerMinute; ++i) EXPECT_TRUE(table.BeginAttempt("10.0.0.2", "id:1", kNow)) << i;
}

TEST(TicketTableLimits, OneSourceIsLimitedAcrossAccountsAndItsRecordsStayFew) {
    CTicketTable table;
    int accepted = 0;
    // A million distinct user ids on one link.
    for (int id = 0; id < 1000000; ++id) accepted += table.BeginAttempt("10.0.0.1", "id:" + std::to_string(id), kNow);
    EXPECT_EQ(accepted, kMaxSourceFailuresPerMinute);
    EXPECT_LE(table.FailureRecords(), size_t(kMaxSourceFailuresPerMinute) + 1);
    EXPECT_TRUE(table.BeginAttempt("10.0.0.2", "id:7", kNow)) << "other sources are not limited by it";
}

TEST(TicketTableLimits, TheTableIsBoundedAndExpires) {
    CTicketTable table;
    for (int source = 0; source < 100000; ++source)
        table.BeginAttempt("10." + std::to_string(source >> 16) + "." + std::to_string((source >> 8) & 255) + "." +
                               std::to_string(source & 255),
                           "id:1", kNow + source / 1000);
    EXPECT_LE(table.FailureRecords(), kMaxFailureRecords);
    table.Expire(kNow + 100 + 60);
    EXPECT_EQ(table.FailureRecords(), 0u);
}

}  // namespace
}  // namespace zq::server
