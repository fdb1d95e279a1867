// The UDP channel against a raw loopback socket that plays the other end byte by byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/send_faults.h"
#include "udp_test_helpers.h"

namespace zq::test {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// A channel whose connection to the raw socket was opened by the raw side's connect datagram.
class UdpChannelTest : public testing::Test {
protected:
    void SetUp() override {
        // Set up again: the raw side starts afresh, as a restarted peer does, which comes later than the
        // connect time-out.
        if (end.channel.FindConnection(kLoopback, remote.Port())) now += kConnectTimeoutMs;
        remote.SendTo(end.Port(), MakeDatagram(kDatagramConnect));
        TickNews news = Step();
        ASSERT_EQ(news.connected.size(), 1u);
        connection = end.channel.FindConnection(kLoopback, remote.Port());
        ASSERT_NE(connection, nullptr);
        ASSERT_EQ(CountType(remote.ReceiveAll(), kDatagramAccept), 1);
    }
    TickNews Step(uint32_t ms = 100) {
        now += ms;
        return end.Tick(now);
    }
    void Send(const std::vector<uint8_t>& bytes) { remote.SendTo(end.Port(), bytes); }
    // A piece of a frame from the raw side.
    void SendPiece(uint32_t sequence, uint16_t count, const std::vector<uint8_t>& payload) {
        Send(MakeDatagram(kDatagramData, sequence, uint32_t(payload.size()), count, payload));
    }
    void SendFrame(uint32_t firstSequence, const std::vector<uint8_t>& frame) {
        const size_t count = CReliableLink::PiecesFor(frame.size());
        for (size_t i = 0; i < count; ++i) {
            const size_t n = std::min(kPiecePayload, frame.size() - i * kPiecePayload);
            SendPiece(firstSequence + uint32_t(i), uint16_t(count),
                      {frame.begin() + i * kPiecePayload, frame.begin() + i * kPiecePayload + n});
        }
    }

    CChannelEnd end{1000};
    CRawUdpSocket remote;
    CUdpConnection* connection = nullptr;
    uint32_t now = 1000;
};

TEST_F(UdpChannelTest, FramesAreCutIntoPiecesOf205Bytes) {
    struct Case {
        size_t length;
        std::vector<uint32_t> pieces;
    };
    const Case cases[] = {{205, {205}}, {206, {205, 1}}, {410, {205, 205}}, {9, {9}}};
    uint32_t sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> frame = MakeFrameOfLength(c.length);
        connection->Send(frame.data(), frame.size());
        auto datagrams = remote.ReceiveAll();
        ASSERT_EQ(datagrams.size(), c.pieces.size());
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < datagrams.size(); ++i) {
            const DatagramHeader h = ReadDatagramHeader(datagrams[i].bytes.data());
            EXPECT_EQ(h.type, kDatagramData);
            EXPECT_EQ(h.sequence, sequence++);
            EXPECT_EQ(h.payloadLength, c.pieces[i]);
            EXPECT_EQ(h.pieceCount, c.pieces.size());
            EXPECT_EQ(datagrams[i].bytes.size(), kDatagramHeaderSize + c.pieces[i]);
            joined.insert(joined.end(), datagrams[i].bytes.begin() + kDatagramHeaderSize, datagrams[i].bytes.end());
        }
        EXPECT_EQ(joined, frame);
        for (const auto& h : Headers(datagrams)) Send(MakeDatagram(kDatagramAck, h.sequence));
        Step();
        EXPECT_EQ(connection->SendPieces(), 0u) << "every piece was acknowledged";
    }
}

TEST_F(UdpChannelTest, OutOfOrderAndDuplicatePiecesAreAckedEachTimeAndDeliveredOnce) {
    const std::vector<uint8_t> frame = MakeFrameOfLength(500);  // pieces of 205, 205, 90
    const std::vector<uint8_t> p0(frame.begin(), frame.begin() + 205), p1(frame.begin() + 205, frame.begin() + 410),
        p2(frame.begin() + 410, frame.end());
    SendPiece(2, 3, p2);
    SendPiece(0, 3, p0);
    SendPiece(0, 3, p0);
    EXPECT_TRUE(Step().frames.empty()) << "held until the gap is filled";
    SendPiece(1, 3, p1);
    TickNews news = Step();
    ASSERT_EQ(news.frames.size(), 1u);
    EXPECT_EQ(news.frames[0].second, frame);
    SendPiece(1, 3, p1);  // after delivery: acknowledged again, not delivered again
    EXPECT_TRUE(Step().frames.empty());
    std::vector<uint32_t> acked;
    for (const auto& h : Headers(remote.ReceiveAll()))
        if (h.type == kDatagramAck) acked.push_back(h.sequence);
    EXPECT_EQ(acked, (std::vector<uint32_t>{2, 0, 0, 1, 1}));
    EXPECT_EQ(connection->NextExpectedNumber(), 3u);
}

TEST_F(UdpChannelTest, PiecesFarAheadWaitUntilTheStreamReachesThemAndJoinTheirFrame) {
    // A frame numbered far beyond the pieces held so far arrives first; it is delivered in its place once
    // every piece before it has come, however far the receiver had to slide to reach it.
    const std::vector<uint8_t> small = MakeFrameOfLength(20), big = MakeFrameOfLength(500);  // big: 3 pieces
    constexpr uint32_t kFar = 1500;
    SendFrame(0, small);
    ASSERT_EQ(Step().frames.size(), 1u);
    SendFrame(kFar, big);
    size_t delivered = 0;
    std::vector<uint8_t> last;
    for (uint32_t first = 1; first < kFar; first += 100) {
        for (uint32_t s = first; s < std::min(first + 100, kFar); ++s) SendFrame(s, small);
        TickNews news = Step();
        EXPECT_TRUE(news.lost.empty());
        delivered += news.frames.size();
        if (!news.frames.empty()) last = news.frames.back().second;
    }
    EXPECT_EQ(delivered, kFar);  // the 1,499 small ones and the big one
    EXPECT_EQ(last, big);
    EXPECT_EQ(connection->NextExpectedNumber(), kFar + 3);
    EXPECT_EQ(connection->ReceivedPieces(), 0u);
}

TEST_F(UdpChannelTest, UnacknowledgedPieceIsResentEveryTwoSecondsUntilTheSixtiethResendBreaks) {
    const std::vector<uint8_t> frame = MakeFrameOfLength(20);
    connection->Send(frame.data(), frame.size());
    std::vector<uint32_t> sentAt{now};
    remote.ReceiveAll();
    const uint32_t handle = connection->Handle();
    for (int i = 0; i < 2000; ++i) {
        TickNews news = Step();
        const int copies = CountType(remote.ReceiveAll(), kDatagramData);
        if (copies) sentAt.push_back(now);
        EXPECT_LE(copies, 1);
        if (!news.lost.empty()) {
            EXPECT_EQ(news.lost, std::vector<uint32_t>{handle});
            break;
        }
    }
    ASSERT_EQ(sentAt.size(), 61u) << "one send and 60 resends";
    for (size_t i = 1; i < sentAt.size(); ++i) EXPECT_GE(sentAt[i] - sentAt[i - 1], kResendIntervalMs);
    EXPECT_EQ(end.channel.FindByHandle(handle), nullptr);
}

TEST_F(UdpChannelTest, SilenceOverThreeMinutesBreaksUnlessKeepAlivesArrive) {
    // The health check sees the previous tick's clock, so with 100 ms ticks the first tick past the limit
    // is 180 200 ms after the last sign of life.
    for (bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive);
        if (!keepAlive) {
            SetUp();
            ASSERT_FALSE(HasFatalFailure());
        }
        const uint32_t start = now;
        const uint32_t handle = connection->Handle();
        uint32_t lostAt = 0;
        while (now - start < 400000 && !lostAt) {
            if (keepAlive && (now - start) % 30000 == 0) Send(MakeDatagram(kDatagramKeepAlive));
            if (!Step().lost.empty()) lostAt = now;
        }
        if (keepAlive) {
            EXPECT_EQ(lostAt, 0u);
            EXPECT_EQ(end.channel.FindByHandle(handle), connection);
        } else {
            EXPECT_EQ(lostAt, start + 180200);
        }
    }
}

TEST_F(UdpChannelTest, ConnectFromTheSameEndpointReplacesTheConnectionOnlyAfterTheConnectTimeOut) {
    // Counted from the connection's creation: a younger one is opened by the very connect that arrives
    // again (a copy), an older one belongs to a peer that has since restarted.
    struct Case {
        uint32_t age;
        bool replaced;
    };
    for (const Case& c : {Case{100, false}, Case{kConnectTimeoutMs - 100, false}, Case{kConnectTimeoutMs, true}}) {
        SCOPED_TRACE(c.age);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const uint32_t first = connection->Handle();
        if (c.age > 100) Step(c.age - 100);
        Send(MakeDatagram(kDatagramConnect));
        TickNews news = Step();
        EXPECT_EQ(CountType(remote.ReceiveAll(), kDatagramAccept), 1) << "answered either way";
        EXPECT_EQ(end.channel.Connections().size(), 1u);
        CUdpConnection* found = end.channel.FindConnection(kLoopback, remote.Port());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->State(), kStateConnected);
        if (!c.replaced) {
            EXPECT_TRUE(news.reset.empty() && news.connected.empty());
            EXPECT_EQ(found, connection);
            continue;
        }
        EXPECT_EQ(news.reset, std::vector<uint32_t>{first});
        ASSERT_EQ(news.connected.size(), 1u);
        EXPECT_NE(news.connected[0], first);
        EXPECT_EQ(end.channel.FindByHandle(first), nullptr);
        EXPECT_EQ(found->Handle(), news.connected[0]);
        connection = found;
    }

    // Handles keep counting across a restart of the channel.
    const uint32_t secondHandle = connection->Handle();
    ASSERT_TRUE(end.channel.Start(0, now));
    EXPECT_EQ(end.channel.FindByHandle(secondHandle), nullptr);
    remote.SendTo(end.Port(), MakeDatagram(kDatagramConnect));
    TickNews news = Step();
    ASSERT_EQ(news.connected.size(), 1u);
    EXPECT_GT(news.connected[0], secondHandle);
}

TEST_F(UdpChannelTest, WithinTheConnectTimeOutOnlyACopyOfTheOpeningConnectKeepsTheConnection) {
    // A connect that follows data, or that differs from the one that opened the connection, is the other
    // side reconnecting: keeping the old connection would drop everything it sends on the new one.
    struct Case {
        const char* name;
        bool dataFirst;
        uint32_t connectSequence;  // 0 in the connect every sender sends
    };
    for (const Case& c : {Case{"after a delivered frame", true, 0}, Case{"other bytes", false, 7}}) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const uint32_t first = connection->Handle();
        if (c.dataFirst) {
            SendFrame(0, MakeFrameOfLength(30));
            ASSERT_EQ(Step().frames.size(), 1u);
        }
        remote.ReceiveAll();
        Send(MakeDatagram(kDatagramConnect, c.connectSequence));
        TickNews news = Step();
        EXPECT_EQ(news.reset, std::vector<uint32_t>{first});
        ASSERT_EQ(news.connected.size(), 1u);
        const uint32_t second = news.connected[0];
        EXPECT_EQ(CountType(remote.ReceiveAll(), kDatagramAccept), 1);
        // The new connection numbers from 0 again and delivers.
        const std::vector<uint8_t> frame = MakeFrameOfLength(300);
        SendFrame(0, frame);
        news = Step();
        ASSERT_EQ(news.frames.size(), 1u);
        EXPECT_EQ(news.frames[0].first, second);
        EXPECT_EQ(news.frames[0].second, frame);
        connection = end.channel.FindConnection(kLoopback, remote.Port());
    }
}

// Strangers who learn the port may open connections and send pieces: until a connection has brought a
// whole frame it holds at most 32 pieces, and at most 32 such connections are kept (the oldest goes).
TEST_F(UdpChannelTest, ConnectionsThatBroughtNoFrameAreCappedInNumberAndPieces) {
    SendFrame(0, MakeFrameOfLength(20));
    ASSERT_EQ(Step().frames.size(), 1u);
    const uint32_t proven = connection->Handle();

    std::vector<std::unique_ptr<CRawUdpSocket>> strangers;
    std::vector<uint32_t> reset;
    for (int i = 0; i < 100; ++i) {
        strangers.push_back(std::make_unique<CRawUdpSocket>());
        strangers.back()->SendTo(end.Port(), MakeDatagram(kDatagramConnect));
        if (i % 50 == 49) {
            TickNews news = Step();
            reset.insert(reset.end(), news.reset.begin(), news.reset.end());
        }
    }
    EXPECT_EQ(end.channel.Connections().size(), 1 + kMaxUnprovenConnections);
    EXPECT_EQ(reset.size(), 100 - kMaxUnprovenConnections);
    EXPECT_EQ(end.channel.FindConnection(kLoopback, strangers.front()->Port()), nullptr) << "the oldest went";
    EXPECT_NE(end.channel.FindConnection(kLoopback, strangers.back()->Port()), nullptr);
    ASSERT_NE(end.channel.FindByHandle(proven), nullptr) << "a connection that brought a frame is no stranger";
    int closes = 0;
    for (const auto& s : strangers) closes += CountType(s->ReceiveAll(), kDatagramClose);
    EXPECT_EQ(closes, int(100 - kMaxUnprovenConnections)) << "an evicted stranger hears of it";

    // Unfinished frames: a stranger's connection takes its first 32 pieces only (the rest is not even
    // acknowledged, so a real peer sends it again), the proven connection far more.
    CRawUdpSocket& stranger = *strangers.back();
    const CUdpConnection* strangerConnection = end.channel.FindConnection(kLoopback, stranger.Port());
    stranger.ReceiveAll();
    for (uint32_t i = 0; i < 3 * kUnprovenReceivePieces; ++i)
        stranger.SendTo(end.Port(), MakeDatagram(kDatagramData, i, 3, 400, {1, 2, 3}));
    for (uint32_t i = 2; i < 202; ++i) SendPiece(i, 1, {1, 2, 3});
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Step().lost.empty());
    EXPECT_EQ(strangerConnection->ReceivedPieces(), kUnprovenReceivePieces);
    EXPECT_EQ(CountType(stranger.ReceiveAll(), kDatagramAck), int(kUnprovenReceivePieces));
    ASSERT_NE(end.channel.FindByHandle(proven), nullptr);
    EXPECT_EQ(end.channel.FindByHandle(proven)->ReceivedPieces(), 200u);
}

TEST_F(UdpChannelTest, ACloseDatagramReportsTheConnectionReset) {
    const uint32_t handle = connection->Handle();
    Send(MakeDatagram(kDatagramClose));
    EXPECT_EQ(Step().reset, std::vector<uint32_t>{handle});
    EXPECT_EQ(end.channel.FindConnection(kLoopback, remote.Port()), nullptr);
}

TEST_F(UdpChannelTest, MalformedDatagramsAreIgnoredWithoutHarm) {
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        int acks;  // a data datagram that reaches the connection is acknowledged before it is checked
    };
    std::vector<uint8_t> overlong = MakeDatagram(kDatagramData, 0, 1014, 1, std::vector<uint8_t>(1014, 9));
    overlong.push_back(0);  // 1025 bytes: more than the read buffer
    std::vector<uint8_t> fullBuffer = MakeDatagram(kDatagramData, 0, 5, 1, std::vector<uint8_t>(1013, 9));
    const std::vector<uint8_t> tooShortFrame = MakeFrameOfLength(9);
    std::vector<uint8_t> lengthBeyond = MakeFrameOfLength(20);
    lengthBeyond[0] = 21;  // the length field claims more than the joined bytes
    std::vector<uint8_t> lengthBelow = MakeFrameOfLength(20);
    lengthBelow[0] = 8;
    const Case cases[] = {
        {"empty", {}, 0},
        {"ten bytes", std::vector<uint8_t>(10, 0), 0},
        {"type 2", MakeDatagram(2, 0), 0},
        {"type 7", MakeDatagram(7, 0), 0},
        {"type 255", MakeDatagram(255, 0, 5, 1, {1, 2, 3, 4, 5}), 0},
        {"payload longer than header says", MakeDatagram(kDatagramData, 0, 5, 1, {1, 2, 3, 4, 5, 6}), 1},
        {"payload shorter than header says", MakeDatagram(kDatagramData, 0, 5, 1, {1, 2, 3, 4}), 1},
        {"payload over 205", MakeDatagram(kDatagramData, 0, 206, 1, std::vector<uint8_t>(206, 1)), 1},
        {"1024 bytes, length mismatch", fullBuffer, 1},
        {"over 1024 bytes", overlong, 0},
        {"piece count 0", MakeDatagram(kDatagramData, 0, 9, 0, tooShortFrame), 1},
        {"length field beyond the bytes", MakeDatagram(kDatagramData, 0, 20, 1, lengthBeyond), 1},
        {"length field below 9", MakeDatagram(kDatagramData, 1, 20, 1, lengthBelow), 1},
        {"ack of an unknown piece", MakeDatagram(kDatagramAck, 77), 0},
        {"accept while connected", MakeDatagram(kDatagramAccept), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(c.datagram);
        TickNews news = Step();
        EXPECT_TRUE(news.frames.empty());
        EXPECT_TRUE(news.lost.empty() && news.reset.empty() && news.failed.empty());
        EXPECT_EQ(CountType(remote.ReceiveAll(), kDatagramAck), c.acks);
        ASSERT_EQ(end.channel.FindConnection(kLoopback, remote.Port()), connection);
        EXPECT_EQ(connection->State(), kStateConnected);
    }
    // The two dropped frames were consumed (sequence numbers 0 and 1); the next frame still arrives.
    EXPECT_EQ(connection->NextExpectedNumber(), 2u);
    const std::vector<uint8_t> good = MakeFrame(5, 300);
    SendFrame(2, good);
    TickNews news = Step();
    ASSERT_EQ(news.frames.size(), 1u);
    EXPECT_EQ(news.frames[0].second, good);

    // Datagrams from a source without a connection get no answer.
    CRawUdpSocket stranger;
    stranger.SendTo(end.Port(), MakeDatagram(kDatagramData, 0, 9, 1, tooShortFrame));
    stranger.SendTo(end.Port(), MakeDatagram(kDatagramKeepAlive));
    Step();
    EXPECT_TRUE(stranger.ReceiveAll().empty());
}

TEST_F(UdpChannelTest, APollReadsAtMost101DatagramsPerSocket) {
    const std::vector<uint8_t> frame = MakeFrameOfLength(12);
    for (uint32_t i = 0; i < 150; ++i) SendPiece(i, 1, frame);
    EXPECT_EQ(Step().frames.size(), 101u);
    EXPECT_EQ(CountType(remote.ReceiveAll(), kDatagramAck), 101);
    EXPECT_EQ(Step().frames.size(), 49u);
}

// Datagrams leave together when an operation ends; each must still reach the wire on its own, whole, in
// the order it was given, before the operation returns.
TEST_F(UdpChannelTest, DatagramsLeaveOneByOneInOrderBeforeTheOperationReturns) {
    const std::vector<uint8_t> piece = MakeFrameOfLength(12);
    for (uint32_t sequence : {3u, 1u, 2u, 1u}) SendPiece(sequence, 1, piece);
    Step();
    std::vector<uint32_t> acked;
    for (const auto& h : Headers(remote.ReceiveAll())) {
        EXPECT_EQ(h.type, kDatagramAck);
        acked.push_back(h.sequence);
    }
    EXPECT_EQ(acked, (std::vector<uint32_t>{3, 1, 2, 1}));

    const std::vector<uint8_t> threePieces = MakeFrameOfLength(2 * kPiecePayload + 7), onePiece = MakeFrameOfLength(30);
    connection->Send(threePieces.data(), threePieces.size());
    connection->Send(onePiece.data(), onePiece.size());
    const auto sent = remote.ReceiveAll();  // no tick in between
    ASSERT_EQ(sent.size(), 4u);
    const size_t lengths[] = {kMaxDataDatagram, kMaxDataDatagram, kDatagramHeaderSize + 7, kDatagramHeaderSize + 30};
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(sent[i].bytes.size(), lengths[i]);
        EXPECT_EQ(ReadDatagramHeader(sent[i].bytes.data()).sequence, i);
        EXPECT_EQ(ReadDatagramHeader(sent[i].bytes.data()).pieceCount, i < 3 ? 3 : 1);
    }
    EXPECT_TRUE(std::equal(threePieces.begin() + kPiecePayload, threePieces.begin() + 2 * kPiecePayload,
                           sent[1].bytes.begin() + kDatagramHeaderSize));
}

// A datagram that finds no room in the socket's buffer waits, with everything said after it, for the next
// opportunity: acks, accepts and pieces all reach the wire once, in the order given.
TEST_F(UdpChannelTest, DatagramsWithoutRoomLeaveInOrderAtTheNextTick) {
    struct Case {
        int error;
        size_t messagesLetThrough;  // before the buffer is full
    };
    for (const Case& c : {Case{EAGAIN, 0}, Case{ENOBUFS, 0}, Case{EAGAIN, 1}}) {
        SCOPED_TRACE(testing::Message() << std::strerror(c.error) << " after " << c.messagesLetThrough);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        CSendFaults faults;
        CRawUdpSocket newcomer;
        faults.Refuse(end.channel.MainSocket(), c.error, c.messagesLetThrough);
        const std::vector<uint8_t> small = MakeFrameOfLength(12), large = MakeFrameOfLength(kPiecePayload + 40);
        const uint32_t first = connection->NextExpectedNumber();
        SendPiece(first, 1, small);
        SendPiece(first + 1, 1, small);
        newcomer.SendTo(end.Port(), MakeDatagram(kDatagramConnect));
        EXPECT_EQ(Step().frames.size(), 2u);
        const uint32_t sequence = connection->NextSendNumber();
        connection->Send(large.data(), large.size());
        auto toRemote = remote.ReceiveAll();
        auto toNewcomer = newcomer.ReceiveAll();
        // The two acks to one peer leave as one message; the accept to another does not fit any more.
        EXPECT_EQ(toRemote.size(), c.messagesLetThrough ? 2u : 0u);
        EXPECT_TRUE(toNewcomer.empty());

        faults.Allow(end.channel.MainSocket());
        Step();
        for (auto& d : remote.ReceiveAll()) toRemote.push_back(std::move(d));
        for (auto& d : newcomer.ReceiveAll()) toNewcomer.push_back(std::move(d));
        const auto headers = Headers(toRemote);
        ASSERT_EQ(headers.size(), 4u);
        const std::pair<uint8_t, uint32_t> expected[] = {
            {kDatagramAck, first}, {kDatagramAck, first + 1}, {kDatagramData, sequence}, {kDatagramData, sequence + 1}};
        for (size_t i = 0; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].type, expected[i].first) << i;
            EXPECT_EQ(headers[i].sequence, expected[i].second) << i;
        }
        EXPECT_EQ(CountType(toNewcomer, kDatagramAccept), 1);
        EXPECT_EQ(toNewcomer.size(), 1u);
    }
}

TEST_F(UdpChannelTest, MoreThan500PiecesInEitherMapBreaks) {
    struct Case {
        bool sendSide;
        size_t pieces;
        bool breaks;
    };
    for (const Case& c : {Case{true, 500, false}, Case{true, 501, true}, Case{false, 500, false},
                          Case{false, 501, true}}) {
        SCOPED_TRACE(testing::Message() << (c.sendSide ? "send map " : "receive map ") << c.pieces);
        SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (c.sendSide) {
            const std::vector<uint8_t> frame = MakeFrameOfLength(c.pieces * kPiecePayload);
            connection->Send(frame.data(), frame.size());
        } else {
            // A delivered frame first: the tighter budget of a connection that never brought one is tested
            // on its own. Then piece 1 never comes, so nothing more can be delivered; sent in bursts the
            // poll can read.
            SendFrame(0, MakeFrameOfLength(20));
            ASSERT_EQ(Step().frames.size(), 1u);
            for (uint32_t i = 2; i <= c.pieces + 1; ++i) {
                SendPiece(i, 1, {1, 2, 3});
                if (i % 100 == 0) Step();
            }
        }
        bool lost = false;
        for (int i = 0; i < 3; ++i) lost |= !Step().lost.empty();
        EXPECT_EQ(lost, c.breaks);
        remote.ReceiveAll();
    }
}

TEST_F(UdpChannelTest, KeepAliveStepIsStampedWhetherOrNotItSends) {
    // Fresh channels whose clock starts at zero: the step first runs at the first tick at or past 30 000 ms.
    struct Case {
        uint32_t openAt;
        uint32_t acceptAt;
        std::vector<uint32_t> keepAlives;
    };
    const Case cases[] = {
        {20000, 20100, {30000, 60000, 90000}},
        {29900, 30100, {60000, 90000}},  // still connecting at 30 000: the step was stamped without sending
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openAt);
        CChannelEnd client(0);
        CRawUdpSocket server;
        std::vector<uint32_t> keepAlives;
        CUdpConnection* out = nullptr;
        for (uint32_t t = 100; t <= 95000; t += 100) {
            if (t == c.openAt) out = client.channel.OpenConnection(kLoopback, server.Port());
            if (t == c.acceptAt) server.SendTo(client.Port(), MakeDatagram(kDatagramAccept));
            TickNews news = client.Tick(t);
            EXPECT_TRUE(news.lost.empty() && news.failed.empty());
            if (CountType(server.ReceiveAll(), kDatagramKeepAlive)) keepAlives.push_back(t);
            if (t % 30000 == 0) server.SendTo(client.Port(), MakeDatagram(kDatagramKeepAlive));
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(keepAlives, c.keepAlives);
    }
}

TEST(UdpChannel, ConnectWithoutAcceptFailsAfterMoreThanThreeSeconds) {
    CChannelEnd client(500);
    CRawUdpSocket silent;
    CUdpConnection* out = client.channel.OpenConnection(kLoopback, silent.Port());
    const uint32_t handle = out->Handle();
    EXPECT_EQ(out->State(), kStateConnecting);
    // The check sees the previous tick's clock: past 3000 ms first at the tick 3200 ms after the connect.
    uint32_t failedAt = 0;
    for (uint32_t t = 600; t <= 10000 && !failedAt; t += 100) {
        TickNews news = client.Tick(t);
        if (!news.failed.empty()) {
            EXPECT_EQ(news.failed, std::vector<uint32_t>{handle});
            failedAt = t;
        }
    }
    EXPECT_EQ(failedAt, 500u + 3200u);
    EXPECT_EQ(CountType(silent.ReceiveAll(), kDatagramConnect), 1) << "the connect datagram is sent once";
    EXPECT_EQ(client.channel.FindByHandle(handle), nullptr);
}

TEST(UdpChannel, PiecesSentAtClockZeroAreNotSentAgainAsNew) {
    CChannelEnd client(0);
    CRawUdpSocket server;
    CUdpConnection* out = client.channel.OpenConnection(kLoopback, server.Port());
    server.SendTo(client.Port(), MakeDatagram(kDatagramAccept));
    client.channel.Poll(0);
    ASSERT_EQ(out->State(), kStateConnected);
    server.ReceiveAll();
    const std::vector<uint8_t> frame = MakeFrameOfLength(30);
    for (int i = 0; i < 3; ++i) out->Send(frame.data(), frame.size());
    client.Tick(1000);  // a flush pass, still before the resend interval
    EXPECT_EQ(CountType(server.ReceiveAll(), kDatagramData), 3);
}

TEST(UdpChannel, TwoChannelsConnectExchangeFramesAndCloseOnDestruction) {
    CChannelEnd client;
    auto server = std::make_unique<CChannelEnd>();
    const std::vector<uint8_t> early = MakeFrame(1, 50);
    EXPECT_EQ(client.channel.SendTo(early.data(), early.size(), kLoopback, server->Port()), nullptr);

    CUdpConnection* out = client.channel.OpenConnection(kLoopback, server->Port());
    out->Send(early.data(), early.size());  // not connected yet: dropped
    EXPECT_EQ(out->SendPieces(), 0u);
    TickNews s = server->Tick(100);
    ASSERT_EQ(s.connected.size(), 1u);
    TickNews c = client.Tick(100);
    EXPECT_EQ(c.connected, std::vector<uint32_t>{out->Handle()});
    EXPECT_EQ(out->State(), kStateConnected);

    const std::vector<uint8_t> a = MakeFrame(2, 3000), b = MakeFrame(3, 1);
    EXPECT_EQ(client.channel.SendTo(a.data(), a.size(), kLoopback, server->Port()), out);
    out->Send(b.data(), b.size());
    s = server->Tick(200);
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[0].second, a);
    EXPECT_EQ(s.frames[1].second, b);
    client.Tick(200);
    EXPECT_EQ(out->SendPieces(), 0u);

    const uint32_t handle = out->Handle();
    server.reset();  // the client's exit: every connected connection sends a close datagram
    c = client.Tick(300);
    EXPECT_EQ(c.reset, std::vector<uint32_t>{handle});
}

// One side reconnects shortly after data went over the first connection (the hall's second greeting does
// this to the server connection): the old connection is closed first and every frame on the new one
// arrives. A copy of the first connect that arrives before any data still keeps the connection.
TEST(UdpChannel, AReconnectWithinTheConnectTimeOutDeliversEveryFrameAndACopiedConnectKeepsTheConnection) {
    CChannelEnd a, b;
    uint32_t now = 100;
    auto round = [&](TickNews* atB = nullptr) {
        now += 100;
        TickNews n = b.Tick(now);
        a.Tick(now);
        if (atB) *atB = std::move(n);
    };
    CUdpConnection* out = a.channel.OpenConnection(kLoopback, b.Port());
    TickNews news;
    round(&news);
    ASSERT_EQ(news.connected.size(), 1u);
    const uint32_t first = news.connected[0];
    ASSERT_EQ(out->State(), kStateConnected);

    // The copy comes from a's socket, as the network would deliver it.
    uint8_t connect[kDatagramHeaderSize];
    WriteDatagramHeader(connect, {kDatagramConnect, 0, 0, 0});
    CBsdDatagramSocketPort::Instance().SendTo(a.channel.MainSocket(), connect, sizeof connect, kLoopback, b.Port());
    round(&news);
    EXPECT_TRUE(news.reset.empty() && news.connected.empty());
    ASSERT_NE(b.channel.FindByHandle(first), nullptr);

    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::vector<uint8_t>> delivered;
    auto sendFrames = [&](uint32_t from, uint32_t count) {
        for (uint32_t i = from; i < from + count; ++i) {
            sent.push_back(MakeFrame(i, 150 + 90 * i));
            out->Send(sent.back().data(), sent.back().size());
        }
    };
    sendFrames(0, 3);
    round(&news);
    for (auto& f : news.frames) delivered.push_back(f.second);
    ASSERT_EQ(delivered.size(), 3u);

    for (uint32_t reconnect = 0; reconnect < 3; ++reconnect) {
        SCOPED_TRACE(reconnect);
        now += 500;  // well within the connect time-out of the connection before
        out = a.channel.OpenConnection(kLoopback, b.Port());
        round(&news);
        EXPECT_EQ(news.reset.size(), 1u) << "the old connection ends";
        ASSERT_EQ(news.connected.size(), 1u);
        ASSERT_EQ(out->State(), kStateConnected);
        sendFrames(3 + 4 * reconnect, 4);
        for (int i = 0; i < 3; ++i) {
            round(&news);
            for (auto& f : news.frames) delivered.push_back(f.second);
        }
    }
    EXPECT_EQ(delivered, sent);
}

// The other side must not take the new connect for a copy of the old connection's: it hears the close of
// the old one first. A connection that never got its accept has nothing to close.
TEST(UdpChannel, ReopeningAConnectionSendsTheCloseOfTheOldOneFirst) {
    CChannelEnd end;
    CRawUdpSocket remote;
    end.channel.OpenConnection(kLoopback, remote.Port());
    end.channel.OpenConnection(kLoopback, remote.Port());
    std::vector<uint8_t> types;
    for (const auto& h : Headers(remote.ReceiveAll())) types.push_back(h.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{kDatagramConnect, kDatagramConnect})) << "still connecting";

    remote.SendTo(end.Port(), MakeDatagram(kDatagramAccept));
    end.Tick(100);
    ASSERT_EQ(end.channel.FindConnection(kLoopback, remote.Port())->State(), kStateConnected);
    CUdpConnection* fresh = end.channel.OpenConnection(kLoopback, remote.Port());
    types.clear();
    for (const auto& h : Headers(remote.ReceiveAll())) types.push_back(h.type);
    EXPECT_EQ(types, (std::vector<uint8_t>{kDatagramClose, kDatagramConnect}));
    EXPECT_EQ(end.channel.Connections().size(), 1u);
    EXPECT_EQ(end.channel.FindConnection(kLoopback, remote.Port()), fresh);
}

TEST(UdpChannel, AdoptedSocketsSendTheirConnectsAndAnswerConnectsTheyReceive) {
    CChannelEnd client;
    CRawUdpSocket peer;
    CBsdDatagramSocketPort& port = CBsdDatagramSocketPort::Instance();
    const DatagramSocket probe = port.Open(0);
    ASSERT_NE(probe, kNoSocket);
    client.channel.AdoptSocket(probe);
    client.channel.AdoptSocket(probe);
    ASSERT_EQ(client.channel.Sockets().size(), 2u);
    EXPECT_EQ(client.channel.Sockets()[0], client.channel.MainSocket());

    CUdpConnection* out = client.channel.OpenConnection(kLoopback, peer.Port(), probe);
    auto got = peer.ReceiveAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].port, port.LocalPort(probe));
    peer.SendTo(port.LocalPort(probe), MakeDatagram(kDatagramAccept));
    EXPECT_EQ(client.Tick(100).connected, std::vector<uint32_t>{out->Handle()});

    // A connect arriving on the adopted socket is answered from it.
    CRawUdpSocket other;
    other.SendTo(port.LocalPort(probe), MakeDatagram(kDatagramConnect));
    ASSERT_EQ(client.Tick(200).connected.size(), 1u);
    got = other.ReceiveAll();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].port, port.LocalPort(probe));
    EXPECT_EQ(client.channel.FindConnection(kLoopback, other.Port())->Socket(), probe);
}

TEST(UdpChannel, StartAndDestructionCloseEverySocketOfTheListOnce) {
    CBsdDatagramSocketPort& port = CBsdDatagramSocketPort::Instance();
    CRawUdpSocket peer;
    // A socket is closed when its port can be bound again.
    auto isClosed = [&port](int localPort) {
        const DatagramSocket again = port.Open(uint16_t(localPort));
        if (again == kNoSocket) return false;
        port.Close(again);
        return true;
    };
    auto client = std::make_unique<CChannelEnd>();
    const DatagramSocket probe = port.Open(0), answered = port.Open(0);
    ASSERT_NE(probe, kNoSocket);
    ASSERT_NE(answered, kNoSocket);
    client->channel.AdoptSocket(probe);
    client->channel.OpenConnection(kLoopback, peer.Port(), answered);  // adopted on the way
    peer.ReceiveAll();
    std::vector<int> before = {client->Port(), port.LocalPort(probe), port.LocalPort(answered)};
    for (int p : before) EXPECT_FALSE(isClosed(p));

    ASSERT_TRUE(client->channel.Start(0, 0));
    for (int p : before) EXPECT_TRUE(isClosed(p)) << p;
    ASSERT_EQ(client->channel.Sockets().size(), 1u);

    // Sockets opened since then, which may get the numbers of the closed ones, are left alone.
    const DatagramSocket other = port.Open(0), late = port.Open(0);
    ASSERT_NE(other, kNoSocket);
    client->channel.AdoptSocket(late);
    const std::vector<int> after = {client->Port(), port.LocalPort(late)};
    client.reset();
    for (int p : after) EXPECT_TRUE(isClosed(p)) << p;
    const uint8_t hello[] = {1, 2, 3};
    ASSERT_TRUE(port.SendTo(other, hello, sizeof hello, kLoopback, peer.Port()));
    EXPECT_EQ(peer.ReceiveAll().size(), 1u);
    port.Close(other);
}

TEST(UdpChannel, LookupsFallBackWhenIndexKeysCollide) {
    CChannelEnd client;
    // Same last octet and port: the index keeps one of them, the lookup still finds both exactly.
    CUdpConnection* a = client.channel.OpenConnection("127.0.0.5", 4000);
    CUdpConnection* b = client.channel.OpenConnection("127.0.1.5", 4000);
    EXPECT_EQ(client.channel.FindConnection("127.0.0.5", 4000), a);
    EXPECT_EQ(client.channel.FindConnection("127.0.1.5", 4000), b);
    EXPECT_EQ(client.channel.FindConnection("127.0.2.5", 4000), nullptr);
    client.channel.SetRemote(*a, "127.0.0.9", 4001);
    EXPECT_EQ(client.channel.FindConnection("127.0.0.9", 4001), a);
    EXPECT_EQ(client.channel.FindConnection("127.0.0.5", 4000), nullptr);
    // Opening to an existing endpoint replaces the old connection without a datagram.
    const uint32_t old = b->Handle();
    CUdpConnection* c = client.channel.OpenConnection("127.0.1.5", 4000);
    EXPECT_GT(c->Handle(), old);
    EXPECT_EQ(client.channel.Connections().size(), 2u);
}

TEST(UdpChannel, MovingAConnectionThatLeftTheChannelKeepsItOutOfTheLookup) {
    CChannelEnd client;
    CRawUdpSocket a, b;
    client.channel.OpenConnection(kLoopback, a.Port());
    b.SendTo(client.Port(), MakeDatagram(kDatagramConnect));
    client.Tick(100);
    b.SendTo(client.Port(), MakeDatagram(kDatagramClose));
    CUdpChannel::PollResult r = client.channel.Poll(200);
    ASSERT_EQ(r.reset.size(), 1u);
    // First onto the index key of the connection to `a`, which is still open, then away from it.
    client.channel.SetRemote(*r.reset[0], "127.0.0.1", a.Port());
    client.channel.SetRemote(*r.reset[0], "127.0.0.1", 9);
    EXPECT_EQ(client.channel.FindConnection(kLoopback, 9), nullptr);
}

}  // namespace
}  // namespace zq::test
