/*
 * Runs a CClientSocket against real loopback peers and checks what its owner hears of connects,
 * frames and closes, and in which order. The fixture wires the socket to a loop that is pumped by
 * hand, so a test decides when events are delivered, and CSessionSink collects them. A typical
 * test calls Connect, waits in Connected(), exchanges frames or breaks the link, then pumps a
 * little longer to catch a surplus event. A dropped link keeps its handle until Close is called,
 * and several tests rely on that. The Base64 test at the end needs no connection.
 */
#include "transport/client_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/bsd_stream_socket.h"
#include "support/manual_event_loop.h"
#include "support/proxy_servers.h"
#include "support/recording_notices.h"
#include "support/socket_test_sink.h"

namespace zq {
namespace {

using test::CScriptedPeer;

// The body is seq followed by bodyWords words counted up from seq * 7, so frames with different
// seq differ in content and a swapped or torn frame shows in a byte compare. With seq 9 the words
// after it start at 63. Finish must come last, after the body is complete.
std::unique_ptr<CPackage> MakeFrame(uint32_t code, uint32_t seq, size_t bodyWords) {
    auto frame = std::make_unique<CPackage>(code);
    frame->WriteU32(seq);
    for (size_t i = 0; i < bodyWords; ++i) frame->WriteU32(seq * 7 + uint32_t(i));
    frame->Finish();
    return frame;
}

// Returns the finished frame as a string so that tests can cut it anywhere with substr.
// FrameBytes(3, 11) is 20 bytes long: a 9-byte header and 11 body bytes.
std::string FrameBytes(uint32_t code, uint32_t bodyBytes) {
    auto frame = std::make_unique<CPackage>(code);
    for (uint32_t i = 0; i < bodyBytes; ++i) frame->WriteU8(uint8_t(i));
    frame->Finish();
    return std::string(reinterpret_cast<const char*>(frame->Data()), frame->Length());
}

// The session's view as well: the events that named the current handle when they arrived.
class CSessionSink : public test::CSocketTestSink {
public:
    std::vector<Event> current;
    void OnClientSocket(SocketHandle handle, int event, int error) override {
        // The handle is compared at arrival because it may change later. An event naming an
        // earlier handle still goes to the base class, but stays out of current.
        if (socket && handle == socket->Handle()) current.push_back({handle, event, error});
        CSocketTestSink::OnClientSocket(handle, event, error);
    }
    int CurrentCount(int event) const {
        int n = 0;
        for (const auto& e : current) n += e.event == event;
        return n;
    }
};

class ClientSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The proxy setting is static and outlives each fixture, so it is cleared here to keep
        // these connections direct whatever ran before.
        CClientSocket::s_proxy = {};
        sink.socket = &socket;
    }
    // Waits for a connect event and then demands error 0 from the latest one. Tests that connect
    // repeatedly must clear sink.events first, or the event of the previous round would end the
    // wait at once.
    bool Connected() {
        return loop.PumpUntil([&] { return sink.Count(kFdConnect) > 0; }) && sink.Last(kFdConnect)->error == 0;
    }
    bool SendFrame(const CPackage& frame) { return socket.Send(frame.Data(), frame.Length()); }

    // The declaration order matters: port refers to loop, and socket refers to loop, port and
    // notices. Members are destroyed in reverse, so all three outlive the socket.
    test::CManualEventLoop loop;
    CBsdStreamSocket port{loop};
    test::CRecordingNotices notices;
    CClientSocket socket{loop, port, notices};
    CSessionSink sink;
};

TEST_F(ClientSocketTest, DirectConnectionCarriesFramesInOrder) {
    test::CEchoServer echo;
    socket.SetConnectionTag(5);
    ASSERT_TRUE(socket.Connect("localhost", echo.Port(), &sink));  // a name, looked up
    ASSERT_TRUE(Connected());
    EXPECT_EQ(sink.Last(kFdConnect)->handle, socket.Handle());

    // A frame without a body is the smallest legal one, just the 9 header bytes, as the record
    // length below confirms.
    CPackage empty(7);
    empty.Finish();
    auto large = MakeFrame(1234, 9, 700);  // several reads into one frame
    ASSERT_TRUE(SendFrame(empty));
    ASSERT_TRUE(SendFrame(*large));
    ASSERT_TRUE(loop.PumpUntil([&] { return sink.frames.size() == 2; }));

    EXPECT_EQ(sink.frames[0].frame->Code(), 7u);
    EXPECT_EQ(sink.frames[0].record.length, 9u);
    EXPECT_EQ(sink.frames[1].frame->Code(), 1234u);
    EXPECT_EQ(sink.frames[1].record.length, large->Length());
    EXPECT_EQ(0, std::memcmp(sink.frames[1].frame->Data(), large->Data(), large->Length()));
    // Each record names its connection, handle and tag as they were on receipt. The reopening test
    // below shows why the handle is needed.
    for (const auto& f : sink.frames) {
        EXPECT_EQ(f.record.connection, &socket);
        EXPECT_EQ(f.record.handle, socket.Handle());
        EXPECT_EQ(f.record.tag, 5);
        EXPECT_EQ(f.record.flag, 1);
    }
    EXPECT_EQ(sink.receiveFailures, 0);
}

TEST_F(ClientSocketTest, EveryFailedConnectReachesTheOwnerOnce) {
    // A port on which nothing listens, so that the connect to it is refused.
    const uint16_t nobody = test::PickFreeLoopbackPort();
    struct Case {
        const char* host;
        uint16_t port;
        bool started;  // false: Connect says so, and no event follows
        int error;
    } cases[] = {
        {"", 80, false, kWsaInvalidArgument},          // the lookup fails
        {"255.255.255.255", 80, true, 10051},          // no TCP to a broadcast address: fails inside connect
        {"127.0.0.1", nobody, true, kWsaConnRefused},  // refused, as the platform reports it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        sink.events.clear();
        sink.current.clear();
        EXPECT_EQ(socket.Connect(c.host, c.port, &sink), c.started);
        // A connect that started holds a handle even if it failed at once inside connect; one that
        // never started leaves none.
        EXPECT_EQ(socket.Handle() != kInvalidSocket, c.started);
        if (!c.started) {
            EXPECT_EQ(socket.LastError(), c.error);
        }
        // The long wait returns as soon as an event arrives. Where no event is expected the limit
        // is small, because that wait runs to its end.
        loop.PumpUntil([&] { return !sink.events.empty(); }, c.started ? 500 : 3);
        // Keeps pumping after the first event, since a second report of the same failure would
        // otherwise go unnoticed.
        for (int i = 0; i < 5; ++i) loop.PumpFds(1);
        if (c.started) {
            ASSERT_EQ(sink.current.size(), 1u);
            EXPECT_EQ(sink.current[0].event, kFdConnect);
            EXPECT_EQ(sink.current[0].error, c.error);
        }
        EXPECT_EQ(sink.events.size(), c.started ? 1u : 0u);  // a failed connect is no close either
        socket.Close();
    }
}

TEST_F(ClientSocketTest, PeerEndComesAfterTheDataItSent) {
    struct Case {
        const char* name;
        CScriptedPeer::Step end;
        int error;
        bool endedBeforeConnectEvent;
    } cases[] = {
        {"end of stream", CScriptedPeer::Close(), 0, false},
        {"reset", CScriptedPeer::Reset(), kWsaConnReset, false},
        {"reset before the connect was seen", CScriptedPeer::Reset(), kWsaConnReset, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        sink.frames.clear();
        // The peer writes one whole frame of 49 bytes, 9 of header and 40 of body, and then ends
        // the link in the way of the case.
        CScriptedPeer peer({CScriptedPeer::Write(FrameBytes(3, 40)), c.end});
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), &sink));
        // Here the script is over before the loop is pumped for the connect. The connect must
        // still be reported with error 0 and the frame still delivered, although the reset is
        // already there.
        if (c.endedBeforeConnectEvent) {
            ASSERT_TRUE(peer.Finish());
        }
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(peer.Finish());
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdClose) > 0; }));
        EXPECT_EQ(sink.Last(kFdClose)->error, c.error);
        EXPECT_EQ(sink.Last(kFdClose)->handle, socket.Handle());  // still held until the session closes it
        // The wait above stopped at the close event, so a frame found here was not held back
        // behind it.
        ASSERT_EQ(sink.frames.size(), 1u);
        EXPECT_EQ(sink.frames[0].frame->Code(), 3u);
        EXPECT_EQ(sink.Count(kFdClose), 1);
        socket.Close();
    }
}

TEST_F(ClientSocketTest, ReceiveFailureAtAnyStageEndsTheLinkLikeAClose) {
    // Keeps just the 9 header bytes, so that the length field alone can cause the failure.
    std::string impossible = FrameBytes(3, 11).substr(0, 9);
    impossible[0] = 3;  // a length below the header's
    struct Case {
        const char* name;
        CScriptedPeer::Step last;  // after the bytes
        // Where the bytes stop decides the stage: 4 bytes end inside the 9-byte header, 12 bytes
        // hold the header and 3 of the 11 body bytes.
        std::string sent;
        // The result of the last ReceiveFrame call. A reset during the header gives kIncomplete
        // and one during the body kFailed, yet both must end in the same close event.
        CClientSocket::ReceiveResult result;
        int error;
    } cases[] = {
        {"header stage", CScriptedPeer::Reset(), FrameBytes(3, 11).substr(0, 4),
         CClientSocket::ReceiveResult::kIncomplete, kWsaConnReset},
        {"body stage", CScriptedPeer::Reset(), FrameBytes(3, 11).substr(0, 12), CClientSocket::ReceiveResult::kFailed,
         kWsaConnReset},
        {"impossible length", CScriptedPeer::Echo(), impossible, CClientSocket::ReceiveResult::kFailed,
         kWsaConnAborted},
    };
    sink.receiveOnReadable = false;  // the receive error must come first, before the platform sees the end
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        sink.current.clear();
        CScriptedPeer peer({CScriptedPeer::Write(c.sent), c.last});
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), &sink));
        ASSERT_TRUE(Connected());
        // Drops the connect event, so that current must afterwards hold the close and nothing
        // else.
        sink.current.clear();
        const SocketHandle handle = socket.Handle();
        const int fd = port.FdOf(handle);
        // Waits for the script only if it ends in a reset. In the remaining case the peer does not
        // break the link; the bad length must do it.
        if (c.last.kind == CScriptedPeer::Step::kReset) {
            ASSERT_TRUE(peer.Finish());
        }
        std::vector<CClientSocket::ReceiveResult> results;
        // Polls the descriptor directly instead of pumping the loop, so ReceiveFrame is the first
        // to meet the error. Posted work ends the loop, as that is how the close event travels; 50
        // rounds of 100 ms bound the wait at about five seconds.
        for (int i = 0; i < 50 && loop.PostedCount() == 0; ++i) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 100);
            results.push_back(socket.ReceiveFrame());
        }
        EXPECT_EQ(results.back(), c.result);
        loop.RunPosted();
        // The descriptor may report the same end again; these passes make sure that it does not
        // become a second close.
        for (int i = 0; i < 5; ++i) loop.PumpFds(1);
        ASSERT_EQ(sink.current.size(), 1u) << "the session did not hear of the drop";
        EXPECT_EQ(sink.current[0].event, kFdClose);
        EXPECT_EQ(sink.current[0].error, c.error);
        EXPECT_EQ(sink.Count(kFdClose), 1);
        EXPECT_EQ(socket.Handle(), handle);  // until the session closes it
        // The partial frame is dropped with the link, so no stale bytes can be joined to the next
        // connection's stream.
        EXPECT_EQ(socket.Assembler().HeaderReceived(), 0u);
        EXPECT_FALSE(socket.Assembler().HoldsFrameBuffer());
        // The handle is still held here, but the link is over and takes no more data.
        EXPECT_FALSE(socket.Send("x", 1));
        socket.Close();
        EXPECT_EQ(socket.Handle(), kInvalidSocket);
    }
}

TEST_F(ClientSocketTest, SendQueuePastItsBoundEndsTheLink) {
    test::CLoopbackListener listener(4096);
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port(), &sink));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(Connected());
    sink.current.clear();
    const SocketHandle handle = socket.Handle();

    // Nobody reads: the queue fills until a frame would pass the bound.
    bool refused = false;
    // Each frame has 65,549 bytes: 9 of header, 4 for seq and 65,536 for the words. The limit of
    // 200 frames, about 13 MB, ends the loop even if no frame is refused.
    for (uint32_t seq = 0; seq < 200 && !refused; ++seq) {
        auto frame = MakeFrame(2, seq, 16 * 1024);
        refused = !SendFrame(*frame);
        EXPECT_LE(socket.PendingSendBytes(), CClientSocket::kMaxUnsentBytes);
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(socket.LastError(), kWsaNoBuffers);
    // This frame has only 17 bytes. It is refused because the overflow ended the link, not because
    // of its size.
    EXPECT_FALSE(SendFrame(*MakeFrame(2, 0, 1)));
    loop.RunPosted();
    for (int i = 0; i < 5; ++i) loop.PumpFds(1);
    ASSERT_EQ(sink.current.size(), 1u);
    EXPECT_EQ(sink.current[0].event, kFdClose);
    EXPECT_EQ(sink.current[0].error, kWsaNoBuffers);
    EXPECT_EQ(sink.Count(kFdClose), 1);
    EXPECT_EQ(socket.Handle(), handle);
    // What was still queued is discarded; the peer gets only what the platform had already taken.
    EXPECT_EQ(socket.PendingSendBytes(), 0u);

    // The server learns of it too: what was sent, then the end of the stream.
    pollfd p{peer, POLLIN, 0};
    ssize_t n = 1;
    char buffer[65536];
    // Reads until recv returns 0, the orderly end of the stream. A reset would leave n at -1 and a
    // silent link would leave it positive, so the check below tells the three apart.
    for (int i = 0; i < 1000 && n > 0 && ::poll(&p, 1, 1000) > 0; ++i) n = ::recv(peer, buffer, sizeof buffer, 0);
    EXPECT_EQ(n, 0);
    ::close(peer);
}

TEST_F(ClientSocketTest, SendThatDoesNotFitGoesOnAtTheNextWritableEventInOrder) {
    test::CLoopbackListener listener(4096);
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.Port(), &sink));
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(Connected());

    // Nobody reads: fill the way until the platform takes only part of a frame.
    constexpr size_t kWords = 4096;
    uint32_t sent = 0;
    std::string expected;
    // Stops at the first frame that leaves a rest in the queue. From then on later frames must
    // wait behind that rest, or their bytes would land in the middle of the unfinished frame.
    while (socket.PendingSendBytes() == 0 && sent < 4000) {
        auto frame = MakeFrame(2, sent++, kWords);
        expected.append(reinterpret_cast<const char*>(frame->Data()), frame->Length());
        ASSERT_TRUE(SendFrame(*frame));
    }
    ASSERT_GT(socket.PendingSendBytes(), 0u) << "the platform never refused a byte";
    for (int i = 0; i < 3; ++i) {  // queued behind the rest
        auto frame = MakeFrame(2, sent++, kWords);
        expected.append(reinterpret_cast<const char*>(frame->Data()), frame->Length());
        ASSERT_TRUE(SendFrame(*frame));
    }

    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    std::string received;
    // The condition itself drains the peer. That makes room on the way, which brings the writable
    // events on which the socket sends its queue. The peer must not block, as recv has to return
    // when there is nothing to read yet.
    ASSERT_TRUE(loop.PumpUntil(
        [&] {
            char buffer[65536];
            for (ssize_t n; (n = ::recv(peer, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, size_t(n));
            return received.size() >= expected.size();
        },
        20000));
    EXPECT_EQ(socket.PendingSendBytes(), 0u);
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "the stream lost its framing";
    ::close(peer);
}

TEST_F(ClientSocketTest, FrameOfAClosedAndReopenedConnectionIsRecognised) {
    test::CEchoServer echo;
    sink.receiveOnReadable = false;
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink));
    ASSERT_TRUE(Connected());
    const SocketHandle first = socket.Handle();
    const int firstFd = port.FdOf(first);
    auto frame = MakeFrame(9, 1, 0);
    ASSERT_TRUE(SendFrame(*frame));
    ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdRead) > 0; }));
    // The frame is complete and its event posted, but the loop has not run it. Closing now leaves
    // an event in flight that names the old handle.
    ASSERT_EQ(socket.ReceiveFrame(), CClientSocket::ReceiveResult::kOk);  // its event is still queued

    socket.Close();
    socket.Close();  // already closed: nothing happens
    EXPECT_EQ(socket.Handle(), kInvalidSocket);
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink));
    // The platform hands out the lowest free descriptor, so the new connection gets the old
    // number. A check by descriptor would take the late frame for one of the new connection.
    EXPECT_EQ(port.FdOf(socket.Handle()), firstFd);  // the descriptor is reused, the handle is not
    EXPECT_NE(socket.Handle(), first);

    loop.RunPosted();
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].record.handle, first);
    // This is the comparison by which a receiver can tell a late frame: its recorded handle no
    // longer matches the connection's current one.
    EXPECT_NE(sink.frames[0].record.handle, sink.frames[0].record.connection->Handle());
}

TEST(EncodeBase64, StandardAlphabetAndPadding) {
    struct Case {
        // A std::string with an explicit length, because one input starts with a zero byte that
        // would end a plain literal.
        std::string input;
        const char* expected;
    } cases[] = {
        {"", ""},       {"\xFF", "/w=="},  // bytes taken as unsigned
        {"ab", "YWI="}, {"abc", "YWJj"},  {"user:pass", "dXNlcjpwYXNz"}, {std::string("\x00\xFB\xEF", 3), "APvv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The byte FF gives the bits 111111 and 11, the latter filled up to 110000, hence "/w" and
        // two padding signs. A sign-extended byte would spoil the groups.
        EXPECT_EQ(CClientSocket::EncodeBase64(c.input.data(), c.input.size()), c.expected);
    }
}

}  // namespace
}  // namespace zq
