#include "protocol/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "message_test_util.h"

namespace zq {
namespace {

using test::FrameOf;
using test::Received;

// Finishes the package in place, hence the non-const reference, and copies out what follows the
// header. The result stays valid after the package is gone.
std::vector<uint8_t> Body(CPackage& built) {
    built.Finish();
    return {built.Data() + kFrameHeaderSize, built.Data() + built.Length()};
}

template <class T>
std::vector<uint8_t> BodyOf(const T& message) {
    auto built = message.Encode();
    return Body(*built);
}

// Calls the check once per sample, in tuple order, through a fold over the comma operator. The
// generic lambda is instantiated for each message type, so it can use that type's static Decode
// and kCode.
template <class F>
void ForEachSample(F&& check) {
    std::apply([&](const auto&... sample) { (check(sample), ...); }, test::MakeSamples());
}

TEST(Messages, EveryBodyRoundTrips) {
    ForEachSample([](const auto& sample) {
        using T = std::decay_t<decltype(sample)>;
        // All samples share one test body, so the type name is what tells which message failed.
        SCOPED_TRACE(typeid(T).name());
        auto built = sample.Encode();
        EXPECT_EQ(built->Capacity(), kDefaultFrameCapacity);
        EXPECT_TRUE(built->ChecksumPending());  // the sender finishes it
        EXPECT_EQ(built->Code(), T::kCode);
        // A message without body fields equals its default value, so the comparison makes sense
        // only when there is a body. For the others it keeps a sample from passing merely because
        // Decode returned defaults.
        if (built->Length() > kFrameHeaderSize) {
            EXPECT_FALSE(sample == T{});  // the sample fills its fields
        }
        auto reading = Received(*built);
        // A fatal assertion returns from the lambda only: this sample stops before the null
        // dereference, and the remaining samples still run.
        ASSERT_NE(reading, nullptr);
        // Read twice: Decode rewinds, so several handlers can read one frame.
        EXPECT_EQ(T::Decode(*reading), sample);
        EXPECT_EQ(T::Decode(*reading), sample);
    });
}

TEST(Messages, TrailingBytesAreIgnored) {
    ForEachSample([](const auto& sample) {
        using T = std::decay_t<decltype(sample)>;
        SCOPED_TRACE(typeid(T).name());
        auto built = sample.Encode();
        // Appending works here because the frame isn't finished yet. The 11 extra bytes (4, then 2
        // + 4 for the string, then 1) land behind the last field, so InstantMessage still reads
        // its own face index and not the tail.
        built->WriteU32(0x7F7F7F7F).WriteString("tail").WriteU8(1);
        auto reading = Received(*built);
        EXPECT_EQ(T::Decode(*reading), sample);
    });
}

// Every cut of a body before its last field fails with the codec's error; only InstantMessage may lack its
// last field (older senders send nine fields).
TEST(Messages, ShortBodiesFailWithTheCodecError) {
    ForEachSample([](const auto& sample) {
        using T = std::decay_t<decltype(sample)>;
        SCOPED_TRACE(typeid(T).name());
        const std::vector<uint8_t> body = BodyOf(sample);
        // The full length is left out, since that body is valid. A message with an empty body has
        // no cuts and checks nothing here.
        for (size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE(cut);
            auto reading = FrameOf(T::kCode, std::vector<uint8_t>(body.begin(), body.begin() + cut));
            if constexpr (std::is_same_v<T, InstantMessage>) {
                // A partly present last field counts as absent. With the 39-byte body of
                // InstantMessageLayout, cuts 35 to 38 decode with face index 0, while cut 34
                // reaches into the sequence number and must throw. The subtraction can't wrap,
                // because this body always holds more than four bytes of integers.
                if (cut >= body.size() - 4) {
                    T expected = sample;
                    expected.m_senderFaceIndex = 0;
                    EXPECT_EQ(T::Decode(*reading), expected);
                    continue;
                }
            }
            EXPECT_THROW(T::Decode(*reading), PackageError);
        }
    });
}

TEST(Messages, LoginRequestLayout) {
    // The negative value shows the two's complement form, and 2000 is 0x07D0, sent low byte first.
    // The total of 26 is 9 header bytes, three 4-byte integers, a 2-byte string length and 3
    // characters.
    const LoginRequest m{.m_userId = 0x01020304, .m_hallValue = -2, .m_clientVersion = 2000, .m_localAddress = "1.2"};
    auto built = m.Encode();
    built->Finish();
    const std::vector<uint8_t> frame(built->Data(), built->Data() + built->Length());
    const std::vector<uint8_t> expected = {
        26, 0, 0, 0, 1, 0, 0, 0, 0,       // header, checksum filled in below
        4, 3, 2, 1,                       // user id
        0xFE, 0xFF, 0xFF, 0xFF,           // hall value
        0xD0, 0x07, 0, 0,                 // 2000
        3, 0, '1', '.', '2'};             // local address
    // Must be fatal: the range comparisons below use fixed offsets and rely on both vectors having
    // the same length.
    ASSERT_EQ(frame.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 9, frame.end()),
              std::vector<uint8_t>(expected.begin() + 9, expected.end()));
    // Together the two comparisons skip only byte 8, the checksum, whose placeholder in the
    // expected frame is 0.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 8),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 8));
    // The checksum byte equals the XOR of all the other bytes, so XOR over the whole finished
    // frame gives zero.
    uint8_t x = 0;
    for (uint8_t b : frame) x ^= b;
    EXPECT_EQ(x, 0);
}

TEST(Messages, InstantMessageLayout) {
    const InstantMessage m{.m_senderId = 1, .m_receiverId = 2, .m_senderNickname = "N", .m_text = "hi",
                           .m_red = 3, .m_green = 4, .m_blue = 5, .m_textHeight = 180, .m_sequence = 6,
                           .m_senderFaceIndex = 7};
    // Strings carry a 16-bit length and no terminator; the integers take four bytes each, low byte
    // first. Distinct values make any swapped pair of fields visible.
    EXPECT_EQ(BodyOf(m), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 'N', 2, 0, 'h', 'i', 3, 0, 0, 0,
                                               4, 0, 0, 0, 5, 0, 0, 0, 180, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}));
}

// The wire orders that differ from what one would guess.
TEST(Messages, FieldOrderCases) {
    // Both ids have the same width, so a swap would still decode without an error. Using 7 for the
    // other user and 1 for the own id exposes it.
    const std::vector<uint8_t> otherThenOwn = {7, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(BodyOf(DeleteFriend{.m_friendId = 7, .m_userId = 1}), otherThenOwn);
    EXPECT_EQ(BodyOf(DeleteEnemy{.m_enemyId = 7, .m_userId = 1}), otherThenOwn);
    const std::vector<uint8_t> ownThenOther = {1, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_EQ(BodyOf(AddEnemy{.m_userId = 1, .m_enemyId = 7}), ownThenOther);
    EXPECT_EQ(BodyOf(ProfileRequest{.m_userId = 1, .m_profileUserId = 7}), ownThenOther);
    EXPECT_EQ(BodyOf(PresenceQuery{.m_userId = 1, .m_friendId = 7}), ownThenOther);

    // AddBack: face index, then membership mark; FriendAdded: membership mark, then face index.
    EXPECT_EQ(BodyOf(AddBack{.m_userId = 1, .m_inviterId = 7, .m_inviterNickname = "", .m_inviterFaceIndex = 30,
                             .m_inviterMembership = 2}),
              (std::vector<uint8_t>{1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 30, 0, 0, 0, 2, 0, 0, 0}));
    // Decoded from literal bytes: a zero id, id 7, an empty string, then 2 and 30. Reading in
    // AddBack's order would give membership 30 and face index 2.
    auto added = FrameOf(msgcode::kFriendAdded, {0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0});
    const FriendAdded f = FriendAdded::Decode(*added);
    EXPECT_EQ(f.m_membership, 2);
    EXPECT_EQ(f.m_faceIndex, 30);

    // OfflineMessages: the count comes before the friend's id.
    EXPECT_EQ(BodyOf(OfflineMessages{.m_friendId = 7, .m_lines = {}}), (std::vector<uint8_t>{0, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(Messages, LoginReplyFaceIndexIsSixteenBitsSignExtended) {
    LoginReply m;
    m.m_faceIndex = 5;
    std::vector<uint8_t> body = BodyOf(m);
    // result u8, list user id u32, two empty strings, membership u32: the face index starts at byte 13
    EXPECT_EQ(body[13], 5);
    EXPECT_EQ(body[14], 0);
    // With empty strings, each costing just its 2-byte length, the body has a fixed size of 43
    // bytes. A field that changes width shows up here even if the face index stays in place.
    EXPECT_EQ(body.size(), 1u + 4 + 2 + 2 + 4 + 2 + 4 * 5 + 2 + 2 + 4);
    // 0xFFFF has to become -1; widening without the sign would give 65535.
    body[13] = 0xFF;
    body[14] = 0xFF;
    auto reading = FrameOf(msgcode::kLoginReply, body);
    EXPECT_EQ(LoginReply::Decode(*reading).m_faceIndex, -1);
}

TEST(Messages, OfflineMessagesReadsTheSixtyFourBitFieldAsTwoHalves) {
    OfflineMessages m{.m_friendId = 7, .m_lines = {OfflineLine{}}};
    // Eight different bytes, so that a swap of the halves or of bytes within a half changes the
    // result. The field starts at 18: four 4-byte integers plus the 2-byte length of the empty
    // nickname.
    m.m_lines[0].m_unused64 = 0xAABBCCDD11223344ull;
    const std::vector<uint8_t> body = BodyOf(m);
    // count, friend id, sender, receiver, empty nickname, then the low half first
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + 18, body.begin() + 26),
              (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA}));
}

// The counts are positive but larger than the bytes that follow can satisfy. EXPECT_THROW accepts
// PackageError alone, so a std::bad_alloc or std::length_error from sizing a vector by the claimed
// count would fail the test.
TEST(Messages, CountsThatOverclaimFailWithoutAllocating) {
    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint8_t> body;
    };
    const std::vector<uint8_t> entry = {9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};  // one FriendListEntry
    // Version 41 and a count of 3, followed by two complete 16-byte entries: the data runs out
    // exactly on an entry boundary.
    std::vector<uint8_t> twoOfThree = {41, 0, 0, 0, 3, 0, 0, 0};
    twoOfThree.insert(twoOfThree.end(), entry.begin(), entry.end());
    twoOfThree.insert(twoOfThree.end(), entry.begin(), entry.end());
    const Case cases[] = {
        {"friends 3 of 2", msgcode::kFriendListReply, twoOfThree},
        {"friends 2^31-1", msgcode::kFriendListReply, {41, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"enemies", msgcode::kEnemyListReply, {41, 0, 0, 0, 0, 0, 0, 0x40}},
        {"offline lines", msgcode::kOfflineMessages, {0xFF, 0xFF, 0xFF, 0x7F, 7, 0, 0, 0}},
        {"friend ids", msgcode::kFriendIdList, {0, 0, 0, 0x7F, 1, 0, 0, 0}},
        {"enemy ids", msgcode::kEnemyIdList, {2, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reading = FrameOf(c.code, c.body);
        // Decode belongs to each message type, so the code has to be mapped to a type by hand. A
        // new case needs a branch here, or nothing is decoded for it.
        switch (c.code) {
            case msgcode::kFriendListReply: EXPECT_THROW(FriendListReply::Decode(*reading), PackageError); break;
            case msgcode::kEnemyListReply: EXPECT_THROW(EnemyListReply::Decode(*reading), PackageError); break;
            case msgcode::kOfflineMessages: EXPECT_THROW(OfflineMessages::Decode(*reading), PackageError); break;
            case msgcode::kFriendIdList: EXPECT_THROW(FriendIdList::Decode(*reading), PackageError); break;
            case msgcode::kEnemyIdList: EXPECT_THROW(EnemyIdList::Decode(*reading), PackageError); break;
        }
    }
}

TEST(Messages, EmptyListsKeepTheVersion) {
    auto reading = FrameOf(msgcode::kFriendListReply, {41, 0, 0, 0, 0, 0, 0, 0});
    const FriendListReply m = FriendListReply::Decode(*reading);
    EXPECT_EQ(m.m_version, 41);
    EXPECT_TRUE(m.m_friends.empty());
}

// Every record count is signed: a negative one means no records, and the bytes after it are not read as records.
TEST(Messages, NegativeRecordCountsMeanNoRecords) {
    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint8_t> body;
    };
    const Case cases[] = {
        {"friend list -1", msgcode::kFriendListReply, {41, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}},
        {"blacklist -2^31", msgcode::kEnemyListReply, {42, 0, 0, 0, 0, 0, 0, 0x80}},
        {"offline lines -1", msgcode::kOfflineMessages, {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}},
        {"offline lines -2^31", msgcode::kOfflineMessages, {0, 0, 0, 0x80, 7, 0, 0, 0, 1, 2, 3}},
        {"friend ids -1", msgcode::kFriendIdList, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}},
        {"enemy ids -5", msgcode::kEnemyIdList, {0xFB, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reading = FrameOf(c.code, c.body);
        switch (c.code) {
            case msgcode::kFriendListReply: {
                const FriendListReply m = FriendListReply::Decode(*reading);
                EXPECT_EQ(m.m_version, 41);
                EXPECT_TRUE(m.m_friends.empty());
                break;
            }
            case msgcode::kEnemyListReply: {
                const EnemyListReply m = EnemyListReply::Decode(*reading);
                EXPECT_EQ(m.m_version, 42);
                EXPECT_TRUE(m.m_enemies.empty());
                break;
            }
            case msgcode::kOfflineMessages: {
                const OfflineMessages m = OfflineMessages::Decode(*reading);
                EXPECT_EQ(m.m_friendId, 7);  // the field after the count is still read
                EXPECT_TRUE(m.m_lines.empty());
                break;
            }
            case msgcode::kFriendIdList: EXPECT_TRUE(FriendIdList::Decode(*reading).m_friendIds.empty()); break;
            case msgcode::kEnemyIdList: EXPECT_TRUE(EnemyIdList::Decode(*reading).m_enemyIds.empty()); break;
        }
    }
}

TEST(Messages, PrintShowsTheNameAndTheValuesInWireOrder) {
    const struct {
        std::string printed;
        const char* expected;
    } cases[] = {
        {Print(HallHelloFromClient{}), "HallHello"},
        {Print(FriendIdList{.m_friendIds = {10002, 10003}}), "FriendIdList [10002 10003]"},
        {Print(PeerEndpointFromServer{.m_friendId = 7, .m_address = "1.2.3.4", .m_port = 9}),
         "PeerEndpoint 0 7 \"1.2.3.4\" 9"},
        {Print(HallForwardText{.m_text = "\xC4\xE3 \"q\"\\"}), "HallForwardText \"\\xC4\\xE3 \\\"q\\\"\\\\\""},
        {Print(OfflineMessages{.m_friendId = 7, .m_lines = {OfflineLine{.m_senderId = 1, .m_text = "hi"}}}),
         "OfflineMessages 7 [{1 0 \"\" 0 \"hi\" 0 0 0 0 0}]"},
        {wire::Print(PresenceQuery{.m_userId = 1, .m_friendId = 2}, true), "PresenceQuery userId=1 friendId=2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.printed, c.expected);
}

// A body written in one go (room checked once for the whole body) and one that outgrows its frame on the way
// (written field by field) give the bytes and the capacity of plain sequential writes.
TEST(Messages, DirectAndGrowingWritesMatchFieldByFieldWrites) {
    for (size_t entries : {size_t(3), size_t(40)}) {
        SCOPED_TRACE(entries);
        FriendListReply m{.m_version = 5};
        for (size_t i = 0; i < entries; ++i)
            m.m_friends.push_back({int32_t(i), std::string(30, 'a'), std::string(i % 2 ? 600 : 2, 'n'), 1, 2});
        CPackage expected(FriendListReply::kCode);
        expected.WriteU32(5).WriteU32(uint32_t(entries));
        for (const FriendListEntry& e : m.m_friends)
            expected.WriteU32(e.m_userId).WriteString(e.m_account).WriteString(e.m_nickname).WriteU32(1).WriteU32(2);
        auto built = m.Encode();
        EXPECT_EQ(built->Capacity(), expected.Capacity());
        EXPECT_EQ(Body(*built), Body(expected));
        EXPECT_EQ(FriendListReply::Decode(*Received(*built)).m_friends.size(), entries);
    }
}

// Read in place, a body gives what Decode gives, its texts pointing into the frame; the rules for a short
// body and the missing face index are the same.
TEST(Messages, ViewReadsTheBodyInPlace) {
    const InstantMessage m{.m_senderId = 1, .m_receiverId = 2, .m_senderNickname = "N", .m_text = "hi",
                           .m_sequence = 6, .m_senderFaceIndex = 7};
    auto reading = Received(m);
    const wire::View<InstantMessage> view(*reading);
    EXPECT_EQ(view.Get<&InstantMessage::m_receiverId>(), 2);
    EXPECT_EQ(view.Get<&InstantMessage::m_text>(), "hi");
    EXPECT_GE(view.Get<&InstantMessage::m_text>().data(), reinterpret_cast<const char*>(reading->Data()));
    EXPECT_LT(view.Get<&InstantMessage::m_text>().data(),
              reinterpret_cast<const char*>(reading->Data() + reading->Length()));
    EXPECT_EQ(view.Get<&InstantMessage::m_senderFaceIndex>(), 7);

    const std::vector<uint8_t> body = BodyOf(m);
    auto older = FrameOf(InstantMessage::kCode, std::vector<uint8_t>(body.begin(), body.end() - 4));
    EXPECT_EQ((wire::View<InstantMessage>(*older).Get<&InstantMessage::m_senderFaceIndex>()), 0);
    auto cut = FrameOf(InstantMessage::kCode, std::vector<uint8_t>(body.begin(), body.begin() + 12));
    EXPECT_THROW(wire::View<InstantMessage>{*cut}, PackageError);
}

TEST(Messages, StringFieldsAreCutAt512Bytes) {
    // The two sides of the limit: at 512 the final 'z' survives, at 513 it is the one byte
    // dropped.
    for (size_t length : {size_t(512), size_t(513)}) {
        SCOPED_TRACE(length);
        InstantMessage m;
        m.m_text = std::string(length, 'a');
        m.m_text.back() = 'z';
        m.m_sequence = 9;
        auto reading = Received(m);
        const InstantMessage got = InstantMessage::Decode(*reading);
        EXPECT_EQ(got.m_text, m.m_text.substr(0, 512));
        EXPECT_EQ(got.m_sequence, 9);  // the fields behind the cut string are intact
    }
}

TEST(Messages, CodeTables) {
    // Scanning the whole range also checks the gaps, such as 19, and the neighbours of each block,
    // such as 599 and 613. The groups may overlap: 13, 21 and 700 are both server link and peer
    // codes.
    for (uint32_t code = 0; code < 1000; ++code) {
        const bool server = (code >= 1 && code <= 24 && code != 19) || code == 700 || code == 800;
        EXPECT_EQ(IsServerLinkCode(code), server) << code;
        EXPECT_EQ(IsPeerCode(code), code == 13 || code == 21 || code == 700) << code;
        EXPECT_EQ(IsHallCode(code), code >= 600 && code <= 612) << code;
    }
    // Each pair shares one code, so the code alone doesn't select the type to decode; the receiver
    // must also know which side sent the frame. Checked at compile time.
    static_assert(PeerEndpointFromClient::kCode == 24 && PeerEndpointFromServer::kCode == 24);
    static_assert(HallHelloFromClient::kCode == 600 && HallHelloFromHall::kCode == 600);
    static_assert(EndpointProbeFromClient::kCode == 900 && EndpointProbeFromRendezvous::kCode == 900);
}

}  // namespace
}  // namespace zq
