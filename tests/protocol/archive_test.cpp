// The stored-archive layout, byte by byte. Expected bytes are written out by hand as hex.

#include "protocol/archive.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace zq {
namespace {

using test::Hex;

// Both class names are 11 characters long, which is why the descriptions below carry the name
// length 0B00 for either class.
constexpr ArchiveClass kRecord{"CFriendInfo", 1};
constexpr ArchiveClass kLine{"CChatRecode", 1};

// Lengths up to 254 take one byte. From 255 on, FF announces a 16-bit length, and FF FFFF a 32-bit
// one. The 16-bit form ends at 65533, because 65534 would be written FF FEFF, the mark for UTF-16
// text that the reader refuses further down. 70000 is 0x11170, stored low byte first as 70 11 01
// 00.
TEST(Archive, CountedTextLengthForms) {
    struct Case {
        size_t length;
        const char* prefix;
    };
    const Case cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "FE"},
        {255, "FF FF00"},
        {65533, "FF FDFF"},
        {65534, "FF FFFF FEFF0000"},
        {70000, "FF FFFF 70110100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        const std::string golden = Hex(c.prefix) + text;

        CArchiveWriter writer;
        writer.WriteString(text);
        EXPECT_EQ(writer.Bytes(), golden);

        // The reader gets the bytes written out by hand, not the writer's output, so the same
        // mistake in both classes cannot cancel itself out.
        CArchiveReader reader(golden);
        EXPECT_EQ(reader.ReadString(), text);
        EXPECT_TRUE(reader.Ok());
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST(Archive, ReaderTakesTheLongFormsForShortTextsToo) {
    // The framework's reader accepts any form; a peer's writer might not pick the shortest.
    const std::string bytes = Hex("FF 0300 616263  FF FFFF 02000000 6465");
    CArchiveReader reader(bytes);
    EXPECT_EQ(reader.ReadString(), "abc");
    EXPECT_EQ(reader.ReadString(), "de");
    EXPECT_TRUE(reader.Ok());
}

// A count takes 16 bits up to 65534. FFFF announces the 32-bit form, so 65535 itself already has
// to use it. Unlike a text length, 65534 stays short here, since a count has no UTF-16 mark to
// collide with.
TEST(Archive, ObjectCountForms) {
    struct Case {
        uint32_t count;
        const char* golden;
    };
    const Case cases[] = {
        {0, "0000"},
        {2, "0200"},
        {65534, "FEFF"},
        {65535, "FFFF FFFF0000"},
        {70000, "FFFF 70110100"},
        {0xFFFFFFFF, "FFFF FFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CArchiveWriter writer;
        writer.WriteCount(c.count);
        const std::string golden = Hex(c.golden);
        EXPECT_EQ(writer.Bytes(), golden);
        CArchiveReader reader(golden);
        EXPECT_EQ(reader.ReadCount(), c.count);
        EXPECT_TRUE(reader.Ok());
    }
}

// The bytes rise from 01 to 07 across the first three values, so a swapped pair shows at once. -2
// is 0xFFFFFFFE, stored as FE FF FF FF.
TEST(Archive, IntegersAreLittleEndian) {
    CArchiveWriter writer;
    writer.WriteU8(0x01);
    writer.WriteU16(0x0302);
    writer.WriteU32(0x07060504);
    writer.WriteI32(-2);
    const std::string golden = Hex("01 0203 04050607 FEFFFFFF");
    EXPECT_EQ(writer.Bytes(), golden);

    CArchiveReader reader(golden);
    EXPECT_EQ(reader.ReadU8(), 0x01);
    EXPECT_EQ(reader.ReadU16(), 0x0302);
    EXPECT_EQ(reader.ReadU32(), 0x07060504u);
    EXPECT_EQ(reader.ReadI32(), -2);
    EXPECT_TRUE(reader.Ok());
}

TEST(Archive, ClassDescribedOnceThenReferencedByIndex) {
    // Classes and objects share one index sequence from 1: record class 1, its objects 2 and 3, line class 4,
    // its object 5; later objects refer to their class as 0x8000 | index.
    CArchiveWriter writer;
    // The first tag of a class is FFFF, the schema, the name length and the name. The second
    // kRecord tag is then just 0180, which is 0x8001, and the last kLine tag is 0480, which is
    // 0x8004. The reader has to count objects as the writer does, or these indexes would point to
    // the wrong class.
    writer.WriteClassTag(kRecord);
    writer.WriteClassTag(kRecord);
    writer.WriteClassTag(kLine);
    writer.WriteClassTag(kRecord);
    writer.WriteClassTag(kLine);
    const std::string golden =
        Hex("FFFF 0100 0B00") + "CFriendInfo" + Hex("0180") + Hex("FFFF 0100 0B00") + "CChatRecode" + Hex("0180 0480");
    EXPECT_EQ(writer.Bytes(), golden);

    CArchiveReader reader(golden);
    EXPECT_TRUE(reader.ReadClassTag(kRecord));
    EXPECT_TRUE(reader.ReadClassTag(kRecord));
    EXPECT_TRUE(reader.ReadClassTag(kLine));
    EXPECT_TRUE(reader.ReadClassTag(kRecord));
    EXPECT_TRUE(reader.ReadClassTag(kLine));
    EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(Archive, ReaderReportsFaultsAndStaysFailed) {
    using E = CArchiveReader::Error;
    enum Read { kU32, kText, kClassTag };
    struct Case {
        const char* name;
        std::string bytes;
        Read read;
        E error;
    };
    // A 32-bit length of FFFFFFFE is taken as a length and fails for lack of bytes, while FFFFFFFF
    // announces a 64-bit length, which is refused as a form. In the last rows 0180 refers to class
    // 1 before one is described, and 0200 lacks the 0x8000 bit that marks a class.
    const Case cases[] = {
        {"short integer", Hex("0102"), kU32, E::kTruncated},
        {"text longer than the bytes", Hex("05") + "abc", kText, E::kTruncated},
        {"4 GB text in a few bytes", Hex("FF FFFF FEFFFFFF") + "abc", kText, E::kTruncated},
        {"64-bit text length", Hex("FF FFFF FFFFFFFF 0300000000000000") + "abc", kText, E::kBadLength},
        {"UTF-16 text mark", Hex("FF FEFF 03") + "abc", kText, E::kBadLength},
        {"class name cut", Hex("FFFF 0100 0B00") + "CFriend", kClassTag, E::kTruncated},
        {"other schema", Hex("FFFF 0200 0B00") + "CFriendInfo", kClassTag, E::kBadSchema},
        {"other class", Hex("FFFF 0100 0B00") + "CChatRecode", kClassTag, E::kBadClass},
        {"reference before any description", Hex("0180"), kClassTag, E::kBadIndex},
        {"null object", Hex("0000"), kClassTag, E::kBadIndex},
        {"object reference", Hex("0200"), kClassTag, E::kBadIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArchiveReader reader(c.bytes);
        switch (c.read) {
            case kU32:
                EXPECT_EQ(reader.ReadU32(), 0u);
                break;
            case kText:
                EXPECT_EQ(reader.ReadString(), "");
                break;
            case kClassTag:
                EXPECT_FALSE(reader.ReadClassTag(kRecord));
                break;
        }
        EXPECT_FALSE(reader.Ok());
        EXPECT_EQ(reader.GetError(), c.error);
        // Sticky: later reads give nothing and keep the first fault.
        EXPECT_EQ(reader.ReadU8(), 0);
        EXPECT_EQ(reader.ReadString(), "");
        EXPECT_EQ(reader.GetError(), c.error);
    }
}

TEST(Archive, ReaderNamesWhatItFoundInsteadOfTheExpectedClass) {
    const std::string schemaBytes = Hex("FFFF 0200 0B00") + "CChatRecode";
    CArchiveReader schema(schemaBytes);
    EXPECT_FALSE(schema.ReadClassTag(kLine));
    EXPECT_EQ(schema.FoundSchema(), 2);

    // A later reference to a class described before, where another class is expected.
    const std::string otherBytes = Hex("FFFF 0100 0B00") + "CChatRecode" + Hex("0180");
    // The bytes 0180 hold no name, so the name reported after the second read has to come from
    // what the reader kept of the first description.
    CArchiveReader other(otherBytes);
    EXPECT_TRUE(other.ReadClassTag(kLine));
    EXPECT_FALSE(other.ReadClassTag(kRecord));
    EXPECT_EQ(other.GetError(), CArchiveReader::Error::kBadClass);
    EXPECT_EQ(other.FoundClassName(), "CChatRecode");
}

}  // namespace
}  // namespace zq
