#include "platform/epoll_event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace zq {
namespace {

// Rounds of at most 10 ms until `done` holds; the bound only keeps a broken loop from hanging the run.
bool RunUntil(CEpollEventLoop& loop, const std::function<bool()>& done, uint64_t boundMs = 5000) {
    const uint64_t end = loop.Now64() + boundMs;
    while (!done()) {
        if (loop.Now64() > end) return false;
        loop.RunOnce(10);
    }
    return true;
}

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
    ~SocketPair() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
    void Send(int side) { ASSERT_EQ(write(fd[side], "x", 1), 1); }
};

TEST(EpollEventLoop, PeriodicTimerFiresEachPeriodAndReArmingRestartsIt) {
    CEpollEventLoop loop;
    const int owner = 0;
    const uint64_t start = loop.Now64();
    std::vector<uint64_t> ticks;
    loop.SetTimer(&owner, 1, 5, [&] { ticks.push_back(loop.Now64()); });
    ASSERT_TRUE(RunUntil(loop, [&] { return ticks.size() >= 3; }));
    EXPECT_GE(ticks[0], start + 5);  // never before its period
    EXPECT_GE(ticks[2], start + 15);

    // Timer 2 keeps restarting timer 3 (period 100) well before it is due: 3 fires only after 2 stops.
    int restarts = 0, longFired = 0, firedAfterRestarts = -1;
    loop.SetTimer(&owner, 3, 100, [&] { ++longFired; });
    loop.SetTimer(&owner, 2, 5, [&] {
        loop.SetTimer(&owner, 3, 100, [&] {
            if (firedAfterRestarts < 0) firedAfterRestarts = restarts;
        });
        if (++restarts == 10) loop.KillTimer(&owner, 2);
    });
    loop.KillTimer(&owner, 1);
    ASSERT_TRUE(RunUntil(loop, [&] { return firedAfterRestarts >= 0; }));
    EXPECT_EQ(longFired, 0);  // the first callback was replaced before it was ever due
    EXPECT_EQ(firedAfterRestarts, 10);
    EXPECT_TRUE(loop.HasTimer(&owner, 3));
    EXPECT_FALSE(loop.HasTimer(&owner, 2));
}

TEST(EpollEventLoop, TimerKilledOrReArmedInsideItsOwnCallbackStaysThatWay) {
    CEpollEventLoop loop;
    const int owner = 0;
    int killed = 0, before = 0, after = 0;
    loop.SetTimer(&owner, 1, 2, [&] {
        ++killed;
        loop.KillTimer(&owner, 1);
    });
    loop.SetTimer(&owner, 2, 2, [&] {
        ++before;
        loop.SetTimer(&owner, 2, 3, [&] { ++after; });
    });
    ASSERT_TRUE(RunUntil(loop, [&] { return after >= 3; }));
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(loop.HasTimer(&owner, 1));
    EXPECT_EQ(before, 1);
}

TEST(EpollEventLoop, WatchReportsReadAndWriteReadinessLevelTriggered) {
    CEpollEventLoop loop;
    SocketPair p;
    std::vector<std::pair<bool, bool>> calls;
    loop.WatchFd(p.fd[0], true, false, [&](bool r, bool w) { calls.push_back({r, w}); });
    loop.RunOnce(0);
    EXPECT_TRUE(calls.empty());  // nothing to read yet

    p.Send(1);
    loop.RunOnce(1000);
    loop.RunOnce(0);  // not read: reported again
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(true, false));
    EXPECT_EQ(calls[1], std::make_pair(true, false));

    // Watching again replaces callback and interest: only the new one sees the (writable) socket.
    std::vector<std::pair<bool, bool>> writes;
    loop.WatchFd(p.fd[0], false, true, [&](bool r, bool w) { writes.push_back({r, w}); });
    calls.clear();
    loop.RunOnce(1000);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(false, true));

    loop.UnwatchFd(p.fd[0]);
    EXPECT_EQ(loop.WatchCount(), 0u);
    loop.RunOnce(0);
    EXPECT_EQ(writes.size(), 1u);

    // The peer going away reads as readable, so the owner reads the EOF.
    bool sawClose = false;
    loop.WatchFd(p.fd[0], true, false, [&](bool r, bool) { sawClose = r; });
    close(p.fd[1]);
    p.fd[1] = -1;
    loop.RunOnce(1000);
    EXPECT_TRUE(sawClose);
}

TEST(EpollEventLoop, WatchChangedByAnEarlierCallbackOfTheBatchGetsNoStaleEvent) {
    enum Change { kUnwatch, kUnwatchAndReuseNumber, kReplace };
    for (Change change : {kUnwatch, kUnwatchAndReuseNumber, kReplace}) {
        SCOPED_TRACE(change);
        CEpollEventLoop loop;
        SocketPair a, b, fresh;
        a.Send(1);
        b.Send(1);  // both ready in the same batch
        int firstCalls = 0, newCalls = 0;
        int victim = -1;
        auto onReady = [&](int other) {
            return [&, other](bool, bool) {
                ++firstCalls;
                if (victim >= 0) return;  // only the first one called acts
                victim = other;
                if (change != kReplace) loop.UnwatchFd(other);
                if (change == kUnwatchAndReuseNumber) {
                    // The number now names a quiet socket: the batch's event is not about it.
                    ASSERT_EQ(dup2(fresh.fd[0], other), other);
                    loop.WatchFd(other, true, false, [&](bool, bool) { ++newCalls; });
                } else if (change == kReplace) {
                    loop.WatchFd(other, true, false, [&](bool, bool) { ++newCalls; });
                }
            };
        };
        loop.WatchFd(a.fd[0], true, false, onReady(b.fd[0]));
        loop.WatchFd(b.fd[0], true, false, onReady(a.fd[0]));
        loop.RunOnce(1000);
        EXPECT_EQ(firstCalls, 1);
        EXPECT_EQ(newCalls, 0);

        // Level-triggered: a replaced watch on a still readable socket hears of it next round.
        loop.RunOnce(0);
        EXPECT_EQ(newCalls, change == kReplace ? 1 : 0);
    }
}

TEST(EpollEventLoop, PostsFromAnotherThreadRunOnTheLoopInOrder) {
    CEpollEventLoop loop;
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<int> seen;
    bool allOnLoop = true;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i)
            loop.Post([&, i] {
                seen.push_back(i);
                allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
            });
        loop.Post([&] { loop.Quit(7); });
    });
    EXPECT_EQ(loop.Run(), 7);  // blocked without timers: only the posts wake it
    poster.join();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_TRUE(allOnLoop);
}

TEST(EpollEventLoop, IdleHooksRunOnceAfterEachRoundOfCallbacks) {
    CEpollEventLoop loop;
    SocketPair p;
    std::vector<std::string> order;
    p.Send(1);
    loop.WatchFd(p.fd[0], true, false, [&](bool, bool) {
        order.push_back("fd");
        loop.Post([&] { order.push_back("post"); });
    });
    const int first = loop.AddIdleHook([&] { order.push_back("idle1"); });
    int second = 0;
    second = loop.AddIdleHook([&] {
        order.push_back("idle2");
        loop.RemoveIdleHook(second);  // removing itself while running
    });
    loop.RunOnce(1000);
    EXPECT_EQ(order, (std::vector<std::string>{"fd", "post", "idle1", "idle2"}));

    loop.UnwatchFd(p.fd[0]);
    order.clear();
    loop.RunOnce(0);  // a round with nothing ready still ends with the hooks
    EXPECT_EQ(order, (std::vector<std::string>{"idle1"}));

    loop.RemoveIdleHook(first);
    order.clear();
    loop.RunOnce(0);
    EXPECT_TRUE(order.empty());
}

TEST(EpollEventLoop, QuitSignalEndsRunWithCodeZero) {
    CEpollEventLoop loop;
    ASSERT_TRUE(loop.SetSignalQuit({SIGTERM, SIGINT}));
    const int owner = 0;
    loop.SetTimer(&owner, 1, 5000, [&] { loop.Quit(99); });  // only if the signal is lost
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ASSERT_EQ(raise(sig), 0);  // blocked, so it waits for the loop instead of ending the process
        EXPECT_EQ(loop.Run(), 0);
    }
}

}  // namespace
}  // namespace zq
