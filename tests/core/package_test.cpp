#include "core/package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zq {
namespace {

// Copies the frame as it stands and does not finish it, so a test can compare the bytes before and
// after Finish.
std::vector<uint8_t> Bytes(const CPackage& p) { return {p.Data(), p.Data() + p.Length()}; }

// A reading frame over a body given as raw bytes.
std::unique_ptr<CPackage> Reading(const std::vector<uint8_t>& body) {
    // The code and checksum stay 0; only the length has to be right for FromBytes to accept the
    // frame. A body of 3 bytes gives a length of 12.
    std::vector<uint8_t> frame(9 + body.size(), 0);
    const uint32_t len = uint32_t(frame.size());
    std::memcpy(frame.data(), &len, 4);
    std::copy(body.begin(), body.end(), frame.begin() + 9);
    return CPackage::FromBytes(frame.data(), frame.size());
}

TEST(CPackage, EmptyFrameHasLengthNineAndXorChecksum) {
    CPackage p(0x01020304);
    EXPECT_EQ(p.Length(), 9u);
    EXPECT_EQ(p.Capacity(), 1024u);
    EXPECT_TRUE(p.ChecksumPending());
    p.Finish();
    // The zero bytes of length and code change nothing, so the sum is 9 ^ 4 = 13, ^ 3 = 14, ^ 2 =
    // 12, ^ 1 = 13.
    EXPECT_EQ(p.Checksum(), uint8_t(9 ^ 0x04 ^ 0x03 ^ 0x02 ^ 0x01));
    EXPECT_EQ(Bytes(p), (std::vector<uint8_t>{9, 0, 0, 0, 4, 3, 2, 1, 9 ^ 4 ^ 3 ^ 2 ^ 1}));
}

TEST(CPackage, FinishIsIdempotentAndWholeFrameXorsToZero) {
    CPackage p(13);
    p.WriteU32(7).WriteU8(0xAB).WriteString("hello");
    const auto first = Bytes(p);
    p.Finish();
    const auto finished = Bytes(p);
    p.Finish();
    EXPECT_EQ(Bytes(p), finished);
    uint8_t x = 0;
    // The checksum is the XOR of all the other bytes, so including it cancels them out. This holds
    // for any body.
    for (uint8_t b : finished) x ^= b;
    EXPECT_EQ(x, 0);
    EXPECT_EQ(first[8], 0);  // the checksum byte stays 0 until Finish
}

TEST(CPackage, WritesAreLittleEndianAndChain) {
    CPackage p(2);
    // The fields take 1 + 4 + 2 + 8 = 15 bytes, with no padding between them.
    p.WriteU8(0x11).WriteU32(0xA1B2C3D4).WriteU16(0xBEEF).WriteI64(0x0102030405060708ull);
    const auto b = Bytes(p);
    const std::vector<uint8_t> body(b.begin() + 9, b.end());
    EXPECT_EQ(body, (std::vector<uint8_t>{0x11, 0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xBE, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(p.Length(), 9u + 15u);
}

struct StringCase {
    size_t length;
    uint16_t expectedCount;
};

TEST(CPackage, WriteStringCutsAt512Bytes) {
    const StringCase cases[] = {{0, 0}, {1, 1}, {511, 511}, {512, 512}, {513, 512}, {600, 512}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // Running letters instead of one repeated character, so that a copy starting at the wrong
        // place would be noticed.
        for (size_t i = 0; i < c.length; ++i) text[i] = char('a' + i % 26);
        CPackage p(13);
        p.WriteString(text);
        const auto b = Bytes(p);
        // Header, 2-byte count and the bytes kept: 513 characters give 9 + 2 + 512 = 523. The
        // count holds the cut length, not the original one, or a reader would run past the string.
        ASSERT_EQ(b.size(), 9u + 2u + c.expectedCount);
        EXPECT_EQ(b[9] | b[10] << 8, c.expectedCount);
        EXPECT_EQ(std::string(b.begin() + 11, b.end()), text.substr(0, c.expectedCount));
    }
}

TEST(CPackage, GrowthFollowsHalfPlusNeedPlus512) {
    // The loop below stops at 1021 bytes, so the next 4-byte write needs 1025, just one more than
    // the capacity.
    CPackage p(1);
    while (p.Length() < 1024 - 3) p.WriteU8(uint8_t(p.Length()));
    ASSERT_EQ(p.Capacity(), 1024u);
    const auto before = Bytes(p);
    p.WriteU32(0xDEADBEEF);
    EXPECT_EQ(p.Capacity(), 2052u);  // 1024 + 512 + 4 + 512
    EXPECT_EQ(p.Length(), 1025u);
    // The length field is left out because each write updates it.
    EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), p.Data() + 4));  // all but the length field
    for (uint32_t i = p.Length(); i < p.Capacity(); ++i) ASSERT_EQ(p.Data()[i], 0) << i;

    // A string field is tested with its full length plus the count, before the cut, and grows by
    // the full length: 600 + 512 beyond capacity + capacity / 2.
    CPackage s(1);
    while (s.Length() < 1000) s.WriteU8(1);
    // 1000 + 2 + 600 = 1602 does not fit in 1024, so the buffer grows to 2648, although only 514
    // bytes are then added.
    s.WriteString(std::string(600, 'y'));
    EXPECT_EQ(s.Capacity(), 1024u + 512u + 600u + 512u);
    EXPECT_EQ(s.Length(), 1000u + 2u + 512u);

    CPackage u8(1);
    while (u8.Length() < 1024) u8.WriteU8(1);
    // The frame is exactly full here. Filling the last byte did not grow the buffer; the first
    // byte beyond it does.
    u8.WriteU8(2);
    EXPECT_EQ(u8.Capacity(), 1024u + 512u + 1u + 512u);
}

// The body is the raw input and reads selects the one reader that is run on it.
struct ReadErrorCase {
    const char* name;
    std::vector<uint8_t> body;
    int reads;  // 0: ReadString, 1: ReadU32, 2: ReadU16, 3: ReadU8
    const char* error;
};

TEST(CPackage, ReadErrorsCarryTheirTexts) {
    const ReadErrorCase cases[] = {
        {"string with one byte", {0x05}, 0, kOverReadString},
        {"string with none", {}, 0, kOverReadString},
        {"negative count", {0xFF, 0xFF}, 0, kNegativeStringLength},
        {"count 10, 9 left", {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, kOverReadString},
        {"u32 with 3 left", {1, 2, 3}, 1, kOverReadType},
        {"u16 with 1 left", {1}, 2, kOverReadType},
        {"u8 with 0 left", {}, 3, kOverReadType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Reading(c.body);
        ASSERT_TRUE(p);
        try {
            switch (c.reads) {
                case 0: p->ReadString(); break;
                case 1: p->ReadU32(); break;
                case 2: p->ReadU16(); break;
                default: p->ReadU8(); break;
            }
            // Reached only when the read did not throw. ADD_FAILURE records the failure without an
            // exception, so the handler below is not entered.
            ADD_FAILURE() << "no error";
        } catch (const PackageError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// The count of 3 covers 'a', the zero and 'b'. The text ends at the zero, but the position moves
// past all three bytes, so the next field, 0x2A, is still read correctly.
TEST(CPackage, ReadStringStopsAtEmbeddedZeroButConsumesAll) {
    auto p = Reading({0x03, 0x00, 'a', 0x00, 'b', 0x2A});
    EXPECT_EQ(p->ReadString(), "a");
    EXPECT_EQ(p->ReadU8(), 0x2A);
    EXPECT_EQ(p->Remaining(), 0);
}

// The 32-bit and 16-bit readers extend the sign, so FF FF becomes -1, while the 8-bit reader gives
// 0x80 as 128.
TEST(CPackage, ReadsAreSignedAndRewindRestarts) {
    auto p = Reading({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80});
    EXPECT_EQ(p->ReadU32(), -2);
    EXPECT_EQ(p->ReadU16(), -1);
    EXPECT_EQ(p->ReadU8(), 0x80);
    p->Rewind();
    EXPECT_EQ(p->ReadU32(), -2);
}

TEST(CPackage, CloneFinishesAndCopiesExactly) {
    CPackage p(21);
    p.WriteU32(5).WriteString("text");
    auto c = p.Clone();
    EXPECT_FALSE(p.ChecksumPending());
    EXPECT_FALSE(c->ChecksumPending());
    EXPECT_EQ(Bytes(*c), Bytes(p));
    // The copy is allocated at exactly the frame's length, without the spare room of the original,
    // and its reading position is at the start of the body.
    EXPECT_EQ(c->Capacity(), p.Length());
    EXPECT_EQ(c->ReadU32(), 5);
    EXPECT_EQ(c->ReadString(), "text");
}

TEST(CPackage, FromBytesRefusesImpossibleLengths) {
    // A length of 8 is less than the header itself, and the length of 10 below claims one byte
    // more than was passed in. The call with 5 bytes cannot even hold a header.
    const uint8_t shortLen[9] = {8, 0, 0, 0, 1, 0, 0, 0, 0};
    const uint8_t longLen[9] = {10, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(CPackage::FromBytes(shortLen, 9), nullptr);
    EXPECT_EQ(CPackage::FromBytes(longLen, 9), nullptr);
    EXPECT_EQ(CPackage::FromBytes(shortLen, 5), nullptr);
    const uint8_t extra[12] = {9, 0, 0, 0, 1, 0, 0, 0, 0, 7, 7, 7};
    auto p = CPackage::FromBytes(extra, 12);  // bytes past `length` are not part of the frame
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Length(), 9u);
    EXPECT_EQ(p->Remaining(), 0);
}

// A small frame grows inside its block: the figures and the zeroed room are those of any growth.
TEST(CPackage, SmallFrameGrowsByTheSameRule) {
    CPackage p(1, 16);
    p.WriteU32(1).WriteU32(2);
    p.WriteU8(3);
    EXPECT_EQ(p.Capacity(), 16u + 8u + 4u + 512u);  // the second u32 did not fit
    EXPECT_EQ(p.Length(), 18u);
    for (uint32_t i = p.Length(); i < p.Capacity(); ++i) ASSERT_EQ(p.Data()[i], 0) << i;
    p.WriteString(std::string(600, 'z'));  // beyond the block: a heap block of its own
    EXPECT_EQ(p.Length(), 18u + 2u + 512u);
    EXPECT_EQ(p.Data()[20], 'z');
}

// Frames made on one thread may be dropped on another, and frames reused from the free list start clean.
TEST(CPackage, FramesMoveBetweenThreads) {
    std::vector<std::unique_ptr<CPackage>> made;
    for (int i = 0; i < 200; ++i) {
        made.push_back(std::make_unique<CPackage>(uint32_t(i)));
        made.back()->WriteU32(uint32_t(i)).WriteString("text");
        made.back()->Finish();
    }
    std::thread([&] {
        made.clear();
        for (int i = 0; i < 100; ++i) {
            auto p = std::make_unique<CPackage>(7);
            EXPECT_EQ(p->Length(), 9u);
            EXPECT_EQ(p->Checksum(), 0);
            EXPECT_TRUE(p->ChecksumPending());
            auto copy = p->Clone();
            EXPECT_EQ(Bytes(*copy), Bytes(*p));
        }
    }).join();
    auto again = std::make_unique<CPackage>(9);
    EXPECT_EQ(Bytes(*again), (std::vector<uint8_t>{9, 0, 0, 0, 9, 0, 0, 0, 0}));
}

TEST(CPackage, BytesAreTheWholeFrameAsReceived) {
    auto p = Reading({1, 2, 3});
    ASSERT_TRUE(p);
    p->ReadU8();
    const std::span<const uint8_t> bytes = p->Bytes();
    EXPECT_EQ(bytes.data(), p->Data());
    EXPECT_EQ(bytes.size(), 12u);
}

}  // namespace
}  // namespace zq
