// The hall link library: CIPCInterface (the client's end) against CIPCHall (the hall's end) and raw sockets
// that misbehave. Every test has its own runtime folder through ZQ_RUNTIME_DIR, so tests may run side by side.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hallipc/hall_socket.h"
#include "platform/hallipc/ipc_hall.h"
#include "platform/hallipc/ipc_interface.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using namespace std::chrono_literals;
constexpr auto kWait = 5s;  // bound of every wait for something that should happen
// The same bound as a plain int, for poll and CIPCHall::Receive.
constexpr int kWaitMs = 5000;
// Serves as uid and gid. The error texts expected below spell out 65534, so they must change with
// it.
constexpr uid_t kNobody = 65534;

// A frame as the codec lays it out: u32 length, u32 code, checksum byte, body. The link checks only the length.
std::vector<uint8_t> MakeFrame(uint32_t code, size_t totalSize, uint8_t seed = 0) {
    // totalSize counts the 8 header bytes too and must be at least 8, because the header is
    // written without a check.
    std::vector<uint8_t> f(totalSize);
    // Lowest byte first: a size of 1024 (0x400) is stored as 00 04 00 00.
    for (int i = 0; i < 4; ++i) f[i] = uint8_t(uint32_t(totalSize) >> (8 * i));
    for (int i = 0; i < 4; ++i) f[4 + i] = uint8_t(code >> (8 * i));
    // Starts at the checksum byte, which gets the pattern and no real sum. The seed tells frames
    // of equal size apart: byte 8 is 248 with seed 0 and 249 with seed 1.
    for (size_t i = 8; i < totalSize; ++i) f[i] = uint8_t(i * 31 + seed);
    return f;
}

// Records callbacks on the link's thread while the test thread waits and reads, so m_mutex guards
// m_events. The link is given a bare pointer to the handler; the tests declare the handler before
// the link, so that the link is released first.
class CRecordingHandler : public CIPCHandler {
public:
    enum class Kind { kOpen, kData, kClose };
    struct Event {
        Kind kind;
        std::vector<uint8_t> data;
        std::thread::id thread;
    };

    void OnData(const uint8_t* data, size_t length) override {
        Add(Kind::kData, std::vector<uint8_t>(data, data + length));
    }
    void OnClose() override { Add(Kind::kClose, {}); }
    void OnOpen() override { Add(Kind::kOpen, {}); }

    // Waits until `count` events of `kind` arrived; false after the bound.
    bool WaitFor(Kind kind, size_t count = 1) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping, so an event that came earlier is not missed.
        // The count runs from the handler's creation: waiting for a second open needs a count of
        // 2.
        return m_changed.wait_for(lock, kWait, [&] { return CountLocked(kind) >= count; });
    }
    size_t Count(Kind kind) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return CountLocked(kind);
    }
    // Hands out a copy, so the caller can walk it while further callbacks add events.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<std::vector<uint8_t>> Frames() {
        std::vector<std::vector<uint8_t>> frames;
        // Events() does the locking. Holding m_mutex here as well would deadlock, since std::mutex
        // is not recursive.
        for (const auto& e : Events())
            if (e.kind == Kind::kData) frames.push_back(e.data);
        return frames;
    }

private:
    void Add(Kind kind, std::vector<uint8_t> data) {
        {
            // The inner scope drops the lock before the notify, so a woken waiter does not run
            // straight into a held mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back({kind, std::move(data), std::this_thread::get_id()});
        }
        m_changed.notify_all();
    }
    // The caller must hold m_mutex.
    size_t CountLocked(Kind kind) const {
        size_t n = 0;
        for (const auto& e : m_events) n += e.kind == kind;
        return n;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};
using Kind = CRecordingHandler::Kind;

// Ends a link through Release() instead of delete. unique_ptr does not call it for a null pointer,
// so Open may return nullptr.
struct ReleaseInterface {
    void operator()(CIPCInterface* p) const { p->Release(); }
};
using InterfacePtr = std::unique_ptr<CIPCInterface, ReleaseInterface>;

InterfacePtr Open(CIPCHandler& handler, const std::string& name = "zq") {
    InterfacePtr link(CIPCInterface::CreateInstance());
    // 0x10000 is the largest frame the link will carry. On failure the link is released here and
    // its LastError() goes with it, so tests that check the message call OpenChannel themselves.
    if (!link->OpenChannel(&handler, 0, name, 0x10000)) return nullptr;
    return link;
}

bool IsSocket(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link that points to a socket does not count as
    // one.
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A raw SOCK_SEQPACKET socket bound at `path` (listening or not); -1 on failure.
int BindRaw(const std::string& path, bool listen) {
    sockaddr_un a{};
    if (!hallipc::FillAddress(path, a)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // listen runs only after a successful bind. Without it the socket file exists but connecting
    // to it is refused.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listen && ::listen(fd, 4) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One byte from a pipe within the bound; 0 when none came.
char ReadByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    // Waits 10 s, twice the bound, because a child may itself poll for 5 s before it writes its
    // result. If the child dies silently, read meets the end of the pipe and the result is 0,
    // provided the caller has closed its own write end.
    if (::poll(&p, 1, 2 * kWaitMs) == 1 && ::read(fd, &c, 1) == 1) return c;
    return 0;
}

class HallIpc : public ::testing::Test {
protected:
    std::string SocketFile(const std::string& name = "zq") const { return m_dir / ("zq-hall-" + name + ".sock"); }

    // Must stay above m_env, whose initialiser reads the path. Members are destroyed in reverse
    // order, so the variable's guard also goes before the folder does.
    test::CTempFolder m_dir;
    test::CScopedEnv m_env{"ZQ_RUNTIME_DIR", m_dir.Path()};
};

TEST_F(HallIpc, CallbacksArriveOnTheLibrarysOwnThread) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));
    ASSERT_TRUE(hall.Send(MakeFrame(600, 9)));
    ASSERT_TRUE(handler.WaitFor(Kind::kData));
    hall.Close();
    ASSERT_TRUE(handler.WaitFor(Kind::kClose));

    // Taken after the close was seen, so the list is complete.
    const auto events = handler.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::kOpen);
    EXPECT_EQ(events[1].kind, Kind::kData);
    EXPECT_EQ(events[2].kind, Kind::kClose);
    for (const auto& e : events) {
        // The id was stored inside the callback, so this is the thread that really ran it.
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_EQ(e.thread, events[0].thread);  // one reader thread
    }
}

TEST_F(HallIpc, FramesArriveWholeInBothDirections) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    // From the smallest frame, an 8-byte header plus the checksum byte, up to and including the
    // limit given to OpenChannel.
    const size_t sizes[] = {9, 10, 13, 1024, 4096, 0x8000, 0xFFFF, 0x10000};
    size_t received = 0;
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const auto toClient = MakeFrame(601, size, 1);
        ASSERT_TRUE(hall.Send(toClient));
        // Counts are cumulative, so the nth frame must wait for n; waiting for 1 would be
        // satisfied by the first frame and Frames().back() could be an old one.
        ASSERT_TRUE(handler.WaitFor(Kind::kData, ++received));
        EXPECT_EQ(handler.Frames().back(), toClient);

        // Another code and seed than toClient, so a frame echoed back to its sender would not
        // pass.
        const auto toHall = MakeFrame(603, size, 2);
        ASSERT_TRUE(link->SendData(toHall.data(), toHall.size()));
        std::vector<uint8_t> got;
        ASSERT_EQ(hall.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kFrame);
        EXPECT_EQ(got, toHall);
    }
    // One byte above the limit; both ends must refuse it themselves.
    const auto tooBig = MakeFrame(601, 0x10001);
    EXPECT_FALSE(link->SendData(tooBig.data(), tooBig.size()));
    EXPECT_FALSE(hall.Send(tooBig));
    std::vector<uint8_t> got;
    EXPECT_EQ(hall.Receive(got, 0), CIPCHall::ReceiveResult::kTimeout);  // nothing of the refused frame came
}

TEST_F(HallIpc, DatagramsThatAreNoWholeFrameAreDropped) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    // Takes the frame by value and overwrites only its length field, so the size sent and the size
    // claimed can differ.
    auto lengthSays = [](std::vector<uint8_t> f, uint32_t length) {
        for (int i = 0; i < 4; ++i) f[i] = uint8_t(length >> (8 * i));
        return f;
    };
    const std::vector<uint8_t> bad[] = {
        {5, 0, 0, 0, 88},                    // shorter than a header
        lengthSays(MakeFrame(601, 8), 8),    // a length field below 9
        lengthSays(MakeFrame(601, 20), 19),  // the length field says less than came
        lengthSays(MakeFrame(601, 20), 30),  // ... or more
        MakeFrame(601, 0x10001),             // above the frame limit (cut by the kernel: MSG_TRUNC)
    };
    // Goes straight to the descriptor, because hall.Send refuses an oversized frame.
    // SOCK_SEQPACKET keeps message borders, so one send arrives as one datagram.
    for (const auto& d : bad) ASSERT_EQ(::send(hall.Fd(), d.data(), d.size(), MSG_NOSIGNAL), ssize_t(d.size()));
    // Acts as a marker: the socket keeps order, so once this frame is recorded the bad ones before
    // it have been dealt with, and their absence can be checked without a sleep.
    const auto good = MakeFrame(612, 9);
    ASSERT_TRUE(hall.Send(good));
    ASSERT_TRUE(handler.WaitFor(Kind::kData));
    EXPECT_EQ(handler.Frames(), std::vector<std::vector<uint8_t>>{good});
    EXPECT_EQ(handler.Count(Kind::kClose), 0u);  // a bad datagram does not end the link
}

TEST_F(HallIpc, SendDataIsSafeFromSeveralThreads) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    constexpr int kThreads = 4, kFrames = 200;
    // Atomic because all senders may raise it. They do not use gtest assertions themselves.
    std::atomic<int> failures{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kFrames; ++i) {
                // Sizes run from 100 to 149 and the seed is the thread's number, so size and seed
                // together give back the whole expected content.
                const auto f = MakeFrame(601, 100 + size_t(i % 50), uint8_t(t));
                if (!link->SendData(f.data(), f.size())) ++failures;
            }
        });
    int whole = 0;
    std::vector<uint8_t> got;
    // Reads while the senders are still running, so that the link's bounded queue drains and
    // frames are not dropped. A missing frame ends the loop through the receive timeout instead of
    // hanging. No ASSERT may stand here: returning before the joins would destroy running threads
    // and terminate the program.
    while (whole < kThreads * kFrames && hall.Receive(got, kWaitMs) == CIPCHall::ReceiveResult::kFrame) {
        const size_t size = got.size();
        bool matches = false;
        // A frame mixed from two senders matches none of the four seeds.
        for (int t = 0; t < kThreads && !matches; ++t) matches = got == MakeFrame(601, size, uint8_t(t));
        whole += matches;
    }
    for (auto& s : senders) s.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(whole, kThreads * kFrames);
}

// A hall that stops reading does not hold up the sender: frames the socket cannot take are queued, and once the
// queue is full further frames are dropped at once and counted. When the hall reads again every queued frame
// arrives, in order, and later frames go through again.
TEST_F(HallIpc, SendDataQueuesForAHallThatDoesNotReadAndDropsPastTheBound) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    // 60 KiB frames: the socket's buffer and the 256 KiB queue hold a dozen or so between them.
    auto frame = [](int i) { return MakeFrame(601, 60000 + size_t(i), uint8_t(i)); };
    int accepted = 0, dropped = 0;
    // Stops at the third drop; the cap of 100 frames, about 6 MB, keeps the loop finite if nothing
    // is ever dropped.
    for (int i = 0; i < 100 && dropped < 3; ++i) {
        const auto f = frame(i);
        if (!link->SendData(f.data(), f.size())) {
            ++dropped;
        } else {
            // Makes the accepted frames exactly 0 to accepted - 1 with no gap, which the receiving
            // loop below relies on when it compares with frame(i).
            ASSERT_EQ(dropped, 0) << "a frame was taken after one was dropped, with nobody reading";
            ++accepted;
        }
    }
    ASSERT_EQ(dropped, 3) << "nothing was dropped for a hall that does not read";
    EXPECT_EQ(link->DroppedFrames(), 3u);
    EXPECT_GT(accepted, 4);  // more than the socket alone holds: the queue took some

    std::vector<uint8_t> got;
    for (int i = 0; i < accepted; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(hall.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kFrame);
        EXPECT_EQ(got, frame(i));
    }
    // All accepted frames have been read by now, so the next one received has to be this one.
    const auto after = MakeFrame(602, 9);
    EXPECT_TRUE(link->SendData(after.data(), after.size()));
    ASSERT_EQ(hall.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kFrame);
    EXPECT_EQ(got, after);
    // The count covers the link's past and does not fall back once the hall reads again.
    EXPECT_EQ(link->DroppedFrames(), 3u);
}

TEST_F(HallIpc, SendDataWithoutAHallIsRefused) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    const auto f = MakeFrame(600, 9);
    EXPECT_FALSE(link->SendData(f.data(), f.size()));

    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq"));
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));
    hall.Close();
    // The link notices the closed hall on its own thread. Without this wait SendData could still
    // find the old connection in place.
    ASSERT_TRUE(handler.WaitFor(Kind::kClose));
    EXPECT_FALSE(link->SendData(f.data(), f.size()));
}

TEST_F(HallIpc, ASecondHallIsRefusedWhileOneIsConnected) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall first;
    ASSERT_TRUE(first.Connect("zq")) << first.LastError();
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    CIPCHall second;
    // The kernel completes a connect from the listen backlog, before the client accepts, so
    // success here says nothing about being taken. The refusal only shows in Receive.
    ASSERT_TRUE(second.Connect("zq")) << second.LastError();  // queued, then closed by the client
    std::vector<uint8_t> got;
    EXPECT_EQ(second.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kClosed);
    EXPECT_FALSE(second.IsConnected());

    // The first hall still has the link.
    const auto f = MakeFrame(609, 40);
    ASSERT_TRUE(first.Send(f));
    ASSERT_TRUE(handler.WaitFor(Kind::kData));
    ASSERT_TRUE(link->SendData(f.data(), f.size()));
    ASSERT_EQ(first.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kFrame);
    // The refused hall caused no OnOpen.
    EXPECT_EQ(handler.Count(Kind::kOpen), 1u);

    // Once it is gone, the next hall is taken.
    first.Close();
    // Without this wait the third hall could arrive while the first still counts as connected and
    // be turned away like the second.
    ASSERT_TRUE(handler.WaitFor(Kind::kClose));
    CIPCHall third;
    ASSERT_TRUE(third.Connect("zq")) << third.LastError();
    // 2, because the first hall's open is still in the count.
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen, 2));
    ASSERT_TRUE(link->SendData(f.data(), f.size()));
    ASSERT_EQ(third.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kFrame);
    EXPECT_EQ(got, f);
}

TEST_F(HallIpc, AStaleSocketFileIsReplaced) {
    const int stale = BindRaw(SocketFile(), false);  // bound, never listening: nobody answers
    ASSERT_GE(stale, 0);
    ::close(stale);
    // Closing a bound UNIX socket does not delete its file, which is what leaves the stale one
    // here.
    ASSERT_TRUE(IsSocket(SocketFile()));

    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    EXPECT_TRUE(handler.WaitFor(Kind::kOpen));
}

TEST_F(HallIpc, ALiveChannelMakesOpenChannelFailWithoutDisturbingIt) {
    CRecordingHandler firstHandler;
    InterfacePtr first = Open(firstHandler);
    ASSERT_TRUE(first);

    CRecordingHandler secondHandler;
    InterfacePtr second(CIPCInterface::CreateInstance());
    EXPECT_FALSE(second->OpenChannel(&secondHandler, 0, "zq", 0x10000));
    // A name held by another CIPCInterface gets its own message, different from the one for a
    // foreign listener in the next test.
    EXPECT_NE(second->LastError().find("another client"), std::string::npos) << second->LastError();
    // Released before the file is checked, because the release is a step that removes files.
    second.reset();
    EXPECT_TRUE(IsSocket(SocketFile()));  // the loser removed nothing

    // The first client saw no hall come and go: the next hall is its first event.
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    ASSERT_TRUE(firstHandler.WaitFor(Kind::kOpen));
    const auto events = firstHandler.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::kOpen);
}

TEST_F(HallIpc, AForeignListenerOrFileAtThePathMakesOpenChannelFail) {
    {
        // Holds the socket but no .lock file beside it, unlike a channel opened by CIPCInterface.
        const int listener = BindRaw(SocketFile(), true);
        ASSERT_GE(listener, 0);
        CRecordingHandler handler;
        InterfacePtr link(CIPCInterface::CreateInstance());
        EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 0x10000));
        EXPECT_NE(link->LastError().find("listens"), std::string::npos) << link->LastError();
        EXPECT_TRUE(IsSocket(SocketFile()));
        ::close(listener);
        ::unlink(SocketFile().c_str());
    }
    {
        // The path is free again after the unlink above, so this creates a regular file there.
        m_dir.Write("zq-hall-zq.sock", "not a socket");
        CRecordingHandler handler;
        InterfacePtr link(CIPCInterface::CreateInstance());
        EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 0x10000));
        EXPECT_NE(link->LastError().find("not a socket"), std::string::npos) << link->LastError();
        // A stale socket may be replaced, but a file that is no socket must keep its content.
        EXPECT_EQ(m_dir.Read("zq-hall-zq.sock"), "not a socket");
    }
}

TEST_F(HallIpc, OpenChannelRefusesBadArgumentsAndASecondOpen) {
    CRecordingHandler handler;
    // One object takes all the calls, so the four refusals must leave it fit for the good open
    // that follows.
    InterfacePtr link(CIPCInterface::CreateInstance());
    EXPECT_FALSE(link->OpenChannel(&handler, 0, "", 0x10000));
    // The name becomes part of a file name, so a slash in it would lead out of the runtime folder.
    EXPECT_FALSE(link->OpenChannel(&handler, 0, "../zq", 0x10000));
    EXPECT_FALSE(link->OpenChannel(nullptr, 0, "zq", 0x10000));
    // 8 is less than the smallest frame, which has 9 bytes.
    EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 8));
    ASSERT_TRUE(link->OpenChannel(&handler, 0, "zq", 0x10000)) << link->LastError();
    EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 0x10000));
    EXPECT_EQ(link->SocketPath(), SocketFile());
}

TEST_F(HallIpc, ReleaseEndsTheLinkWithoutCallbacksAndRemovesItsFiles) {
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(m_dir.Names(), (std::vector<std::string>{"zq-hall-zq.sock", "zq-hall-zq.sock.lock"}));
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq"));
    ASSERT_TRUE(handler.WaitFor(Kind::kOpen));

    link.reset();
    // Checked straight after the release with no wait: by then the link must have finished with
    // the handler, although a hall was connected.
    EXPECT_EQ(handler.Count(Kind::kClose), 0u);
    std::vector<uint8_t> got;
    EXPECT_EQ(hall.Receive(got, kWaitMs), CIPCHall::ReceiveResult::kClosed);
    EXPECT_TRUE(m_dir.Names().empty());

    // The socket file is gone, so there is nothing left to connect to.
    CIPCHall late;
    EXPECT_FALSE(late.Connect("zq"));
    EXPECT_FALSE(late.LastError().empty());
}

TEST_F(HallIpc, APeerOfAnotherUidIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another uid";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0711), 0);  // let uid 65534 reach the socket; still not writable
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link) << "open";
    // Connecting needs write permission on the socket file, which is created as 0600. Opening it
    // up makes sure the refusal comes from the client's uid check and not from the file mode.
    ASSERT_EQ(::chmod(SocketFile().c_str(), 0666), 0);

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const std::string path = SocketFile();
    sockaddr_un a{};
    // Filled in before the fork: the link's thread is running, so the child must not build strings
    // or allocate.
    ASSERT_TRUE(hallipc::FillAddress(path, a));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here. 'E': the client ended the connection, 'D': it sent something,
        // 'T': nothing happened, 'C'/'U': connecting or changing uid failed.
        char result = 'U';
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            result = 'C';
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                pollfd p{fd, POLLIN, 0};
                char byte;
                // poll also reports a closed connection as readable. recv returning 0 then means
                // the client hung up; any other return gives 'D'.
                result = ::poll(&p, 1, kWaitMs) != 1 ? 'T' : ::recv(fd, &byte, 1, 0) == 0 ? 'E' : 'D';
            }
        }
        [[maybe_unused]] ssize_t w = ::write(report[1], &result, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent's write end is closed by now, so a child that died without writing gives 0
    // instead of a full wait.
    const char result = ReadByte(report[0]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(result, 'E');
    // The foreign peer was turned away without the handler hearing of it.
    EXPECT_EQ(handler.Count(Kind::kOpen), 0u);

    // A hall of our own uid is taken afterwards.
    CIPCHall hall;
    ASSERT_TRUE(hall.Connect("zq")) << hall.LastError();
    EXPECT_TRUE(handler.WaitFor(Kind::kOpen));
    EXPECT_EQ(handler.Count(Kind::kOpen), 1u);
}

TEST_F(HallIpc, TheHallRefusesAListenerOfAnotherUid) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a listener as another uid";
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0777), 0);  // the impostor may create its socket here
    // ready brings the child's result to the parent; done keeps the child, and with it the
    // listening socket, alive until the parent closes its end.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const std::string path = SocketFile();
    sockaddr_un a{};
    ASSERT_TRUE(hallipc::FillAddress(path, a));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(done[1]);
        // The child has just closed its own copy of done[1]. If it kept it, its read below would
        // never see the end of the pipe.
        char result = 'U';
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
            result = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0
                         ? 'R'
                         : 'B';
        }
        [[maybe_unused]] ssize_t w = ::write(ready[1], &result, 1);
        char byte;
        // Nothing is ever written to done: the read returns when the parent closes done[1].
        [[maybe_unused]] ssize_t r = ::read(done[0], &byte, 1);  // until the parent is done
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    // Also orders the two processes, as the child writes only after listen, so Connect cannot come
    // too early.
    const char result = ReadByte(ready[0]);
    EXPECT_EQ(result, 'R');
    // An if and not an ASSERT, because an early return would skip the closing and the waitpid
    // below.
    if (result == 'R') {
        CIPCHall hall;
        EXPECT_FALSE(hall.Connect("zq"));
        EXPECT_NE(hall.LastError().find("uid 65534"), std::string::npos) << hall.LastError();
        EXPECT_FALSE(hall.IsConnected());
    }
    ::close(done[1]);
    ::close(ready[0]);
    // done[1] had to be closed first; otherwise the child would still sit in its read and waitpid
    // would never return.
    int status = 0;
    ::waitpid(child, &status, 0);
}

// ---- where the socket lives -------------------------------------------------------------------

struct PathCase {
    const char* label;
    bool zqSet;
    bool xdgSet;
    int expectedDir;  // 0 the ZQ folder, 1 the XDG folder, 2 /tmp/zq-<uid>
};

TEST(HallIpcPath, TheRuntimeFolderFollowsTheRule) {
    const PathCase cases[] = {
        {"ZQ_RUNTIME_DIR wins", true, true, 0},
        {"ZQ_RUNTIME_DIR alone", true, false, 0},
        {"XDG_RUNTIME_DIR next", false, true, 1},
        {"neither: /tmp/zq-<uid>", false, false, 2},
    };
    test::CTempFolder zqDir, xdgDir;
    const std::string fallback = "/tmp/zq-" + std::to_string(::geteuid());
    // A name of this process's own, so runs side by side do not meet in the shared fallback folder.
    const std::string name = "path-test-" + std::to_string(::getpid());
    struct stat before {};
    // Noted before the loop, since the last row may create the folder.
    const bool fallbackExisted = ::stat(fallback.c_str(), &before) == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both guards last for one row, so the settings do not leak into the next.
        test::CScopedEnv zq("ZQ_RUNTIME_DIR", c.zqSet ? std::optional<std::string>(zqDir.Path()) : std::nullopt);
        test::CScopedEnv xdg("XDG_RUNTIME_DIR",
                             c.xdgSet ? std::optional<std::string>(xdgDir.Path()) : std::optional<std::string>(""));
        // The folder paths are joined without a separator, so Path() has to end in a slash; only
        // the fallback needs one added.
        const std::string dirs[] = {zqDir.Path(), xdgDir.Path(), fallback + "/"};
        const std::string expected = dirs[c.expectedDir] + "zq-hall-" + name + ".sock";
        EXPECT_EQ(hallipc::SocketPath(name), expected);

        CRecordingHandler handler;
        InterfacePtr link = Open(handler, name);
        ASSERT_TRUE(link);
        // Client and hall each derive the path from the name, so they meet only if this agrees
        // with SocketPath(name).
        EXPECT_EQ(link->SocketPath(), expected);
        EXPECT_TRUE(IsSocket(expected));
        struct stat st {};
        ASSERT_EQ(::stat(expected.c_str(), &st), 0);
        // Only the owner may connect.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        CIPCHall hall;
        EXPECT_TRUE(hall.Connect(name)) << hall.LastError();
        EXPECT_TRUE(handler.WaitFor(Kind::kOpen));
        link.reset();
        EXPECT_FALSE(IsSocket(expected));
    }
    struct stat st {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    // A folder that was there before may have another mode, so the mode is checked only for one
    // made by this test.
    if (!fallbackExisted) {
        EXPECT_EQ(st.st_mode & 0777, 0700u);  // made by the open above
    }
}

TEST(HallIpcPath, AMissingFolderIsCreatedPrivate) {
    test::CTempFolder base;
    // The run folder does not exist yet; the open has to make it.
    test::CScopedEnv zq("ZQ_RUNTIME_DIR", base / "run");
    CRecordingHandler handler;
    InterfacePtr link = Open(handler);
    ASSERT_TRUE(link);
    struct stat st {};
    ASSERT_EQ(::stat((base / "run").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(IsSocket(base / "run/zq-hall-zq.sock"));
}

TEST(HallIpcPath, AFolderOthersMayWriteToOrThatIsNotOursIsRefused) {
    test::CTempFolder dir;
    test::CScopedEnv zq("ZQ_RUNTIME_DIR", dir.Path());
    CRecordingHandler handler;
    // Each mode lets someone else write: 0770 the group only, 0777 and 0722 the group and all
    // others.
    for (mode_t mode : {mode_t(0777), mode_t(0770), mode_t(0722)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(dir.Path().c_str(), mode), 0);
        InterfacePtr link(CIPCInterface::CreateInstance());
        EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 0x10000));
        EXPECT_NE(link->LastError().find("others may write"), std::string::npos) << link->LastError();
        // The folder is refused before a socket or lock file is made in it.
        EXPECT_TRUE(dir.Names().empty());
    }
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);  // readable by others is fine
    {
        // The block releases this link before the owner changes below.
        InterfacePtr link = Open(handler);
        EXPECT_TRUE(link);
    }
    if (::geteuid() == 0) {
        // The mode is still 0755, so the owner is the one thing wrong here. Only root can give a
        // folder away, hence the check above.
        ASSERT_EQ(::chown(dir.Path().c_str(), kNobody, kNobody), 0);
        InterfacePtr link(CIPCInterface::CreateInstance());
        EXPECT_FALSE(link->OpenChannel(&handler, 0, "zq", 0x10000));
        EXPECT_NE(link->LastError().find("owned by uid 65534"), std::string::npos) << link->LastError();
        ASSERT_EQ(::chown(dir.Path().c_str(), 0, 0), 0);
    }
    // The handler served all the opens above; with no hall connecting, even the successful one
    // reports nothing.
    EXPECT_EQ(handler.Events().size(), 0u);
}

}  // namespace
}  // namespace zq
