#include "core/client_socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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

// The body is seq and then bodyWords numbers counted up from seq * 7, so a swapped or lost frame
// shows in a byte comparison. With the 9-byte header, 700 words make 9 + 4 + 2800 = 2813 bytes.
std::unique_ptr<CPackage> MakeFrame(uint32_t code, uint32_t seq, size_t bodyWords) {
    auto frame = std::make_unique<CPackage>(code);
    frame->WriteU32(seq);
    for (size_t i = 0; i < bodyWords; ++i) frame->WriteU32(seq * 7 + uint32_t(i));
    frame->Finish();
    return frame;
}

// Raw bytes let a peer send a frame cut at a chosen offset. FrameBytes(3, 11) is 20 bytes: the
// first 4 are part of a header, the first 12 a whole header and 3 body bytes.
std::string FrameBytes(uint32_t code, uint32_t bodyBytes) {
    auto frame = std::make_unique<CPackage>(code);
    for (uint32_t i = 0; i < bodyBytes; ++i) frame->WriteU8(uint8_t(i));
    frame->Finish();
    return std::string(reinterpret_cast<const char*>(frame->Data()), frame->Length());
}

class ClientSocketTest : public ::testing::Test {
protected:
    // s_proxy is static and outlives a fixture, so a setting left by another test would still hold
    // here.
    void SetUp() override {
        CClientSocket::s_proxy = {};
        sink.socket = &socket;
    }
    // Counts connect events since sink.events was last cleared, so a test that waits for a second
    // connection has to clear first, or the earlier event satisfies the wait at once. Last is read
    // after the wait has succeeded, when there is an event to point to.
    bool Connected() {
        return loop.PumpUntil([&] { return sink.Count(kFdConnect) > 0; }) && sink.Last(kFdConnect)->error == 0;
    }
    bool SendFrame(const CPackage& frame) { return socket.Send(frame.Data(), frame.Length()); }

    test::CManualEventLoop loop;
    CBsdStreamSocket port{loop};
    test::CRecordingNotices notices;
    CClientSocket socket{loop, port, notices};
    test::CSocketTestSink sink;
};

TEST_F(ClientSocketTest, DirectConnectionCarriesFramesInOrder) {
    test::CEchoServer echo;
    socket.SetConnectionTag(5);
    ASSERT_TRUE(socket.Connect("localhost", echo.Port(), &sink));  // a name, looked up
    ASSERT_TRUE(Connected());
    EXPECT_EQ(sink.Last(kFdConnect)->handle, socket.Handle());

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
    for (const auto& f : sink.frames) {
        EXPECT_EQ(f.record.connection, &socket);
        EXPECT_EQ(f.record.handle, socket.Handle());
        EXPECT_EQ(f.record.tag, 5);
        EXPECT_EQ(f.record.flag, 1);
    }
    EXPECT_EQ(sink.receiveFailures, 0);
}

TEST_F(ClientSocketTest, UnreachableAddressConnectsLaterWithAnError) {
    const uint16_t nobody = test::PickFreeLoopbackPort();
    ASSERT_TRUE(socket.Connect("127.0.0.1", nobody, &sink));
    ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdConnect) > 0; }));
    EXPECT_EQ(sink.Last(kFdConnect)->error, kWsaConnRefused);
    EXPECT_EQ(sink.Last(kFdConnect)->handle, socket.Handle());
    for (int i = 0; i < 5; ++i) loop.PumpFds(1);
    EXPECT_EQ(sink.Count(kFdClose), 0);  // a failed connect is no close
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(ClientSocketTest, ImmediateFailuresStillReportConnectFinished) {
    struct Case {
        const char* host;
        int error;
        bool socketCreated;
    } cases[] = {
        {"", kWsaInvalidArgument, false},  // the lookup fails
        {"255.255.255.255", 10051, true},  // no TCP to a broadcast address: fails inside connect
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        sink.events.clear();
        EXPECT_FALSE(socket.Connect(c.host, 80, &sink));
        EXPECT_EQ(socket.LastError(), c.error);
        EXPECT_EQ(socket.Handle() != kInvalidSocket, c.socketCreated);
        loop.RunPosted();
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].event, kFdConnect);
        EXPECT_EQ(sink.events[0].error, c.error);
        EXPECT_EQ(sink.events[0].handle, socket.Handle());
        socket.Close();
    }
}

TEST_F(ClientSocketTest, PeerEndComesAfterTheDataItSent) {
    struct Case {
        const char* name;
        CScriptedPeer::Step end;
        int error;
        // When true, the peer's script runs to its end before the loop is pumped for the connect,
        // so connection, data and reset are waiting together and must still be reported in that
        // order.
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
        CScriptedPeer peer({CScriptedPeer::Write(FrameBytes(3, 40)), c.end});
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), &sink));
        if (c.endedBeforeConnectEvent) {
            ASSERT_TRUE(peer.Finish());
        }
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(peer.Finish());
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdClose) > 0; }));
        EXPECT_EQ(sink.Last(kFdClose)->error, c.error);
        EXPECT_EQ(sink.Last(kFdClose)->handle, socket.Handle());  // still held until the session closes it
        // Checked without further pumping: the 49-byte frame has to be in by the time the close
        // event is.
        ASSERT_EQ(sink.frames.size(), 1u);
        EXPECT_EQ(sink.frames[0].frame->Code(), 3u);
        EXPECT_EQ(sink.Count(kFdClose), 1);
        socket.Close();
    }
}

TEST_F(ClientSocketTest, ReceiveErrorClosesQuietlyInTheHeaderAndFailsInTheBody) {
    struct Case {
        const char* name;
        std::string sent;  // what arrives before the reset
        CClientSocket::ReceiveResult result;
    } cases[] = {
        {"header stage", FrameBytes(3, 11).substr(0, 4), CClientSocket::ReceiveResult::kIncomplete},
        {"body stage", FrameBytes(3, 11).substr(0, 12), CClientSocket::ReceiveResult::kFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.events.clear();
        CScriptedPeer peer({CScriptedPeer::Write(c.sent), CScriptedPeer::Reset()});
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port(), &sink));
        ASSERT_TRUE(Connected());
        ASSERT_TRUE(peer.Finish());
        ASSERT_TRUE(loop.PumpUntil([&] { return sink.Count(kFdClose) > 0; }));
        ASSERT_EQ(socket.Assembler().HeaderReceived(), std::min<size_t>(c.sent.size(), 9));
        // A readable notification that was queued before the reset runs now.
        EXPECT_EQ(socket.ReceiveFrame(), c.result);
        EXPECT_EQ(socket.Handle(), kInvalidSocket);
        EXPECT_EQ(socket.Assembler().HeaderReceived(), 0u);
        EXPECT_FALSE(socket.Assembler().HoldsFrameBuffer());
    }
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
    // Frames of 16397 bytes go out until a rest stays queued. expected gets the bytes first, so it
    // holds the full stream whatever part the platform took; 4000 frames, about 65 MB, is the
    // limit.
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
    // The peer was made non-blocking because reading and pumping share one thread: recv must
    // return when nothing is left, so that the loop can go on to the writable event that sends
    // more of the queue.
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
    ASSERT_EQ(socket.ReceiveFrame(), CClientSocket::ReceiveResult::kOk);  // its event is still queued

    socket.Close();
    socket.Close();  // already closed: nothing happens
    EXPECT_EQ(socket.Handle(), kInvalidSocket);
    ASSERT_TRUE(socket.Connect("127.0.0.1", echo.Port(), &sink));
    EXPECT_EQ(port.FdOf(socket.Handle()), firstFd);  // the descriptor is reused, the handle is not
    EXPECT_NE(socket.Handle(), first);

    loop.RunPosted();
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0].record.handle, first);
    // The record keeps the handle it was received under, while its connection pointer leads to the
    // same object with a newer handle. The difference is what marks the frame as stale.
    EXPECT_NE(sink.frames[0].record.handle, sink.frames[0].record.connection->Handle());
}

// 0xFF splits into the six-bit groups 63 and 48, giving / and w, and two = fill up the four
// characters; a byte taken as signed could spoil these groups. The last input names its length, 3,
// because it begins with a zero byte that would otherwise end it.
TEST(EncodeBase64, StandardAlphabetAndPadding) {
    struct Case {
        std::string input;
        const char* expected;
    } cases[] = {
        {"", ""},       {"\xFF", "/w=="},  // bytes taken as unsigned
        {"ab", "YWI="}, {"abc", "YWJj"},  {"user:pass", "dXNlcjpwYXNz"}, {std::string("\x00\xFB\xEF", 3), "APvv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CClientSocket::EncodeBase64(c.input.data(), c.input.size()), c.expected);
    }
}

}  // namespace
}  // namespace zq
