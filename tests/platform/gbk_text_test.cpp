/*
 * Drives the GBK conversions with tables of byte strings, in both directions, and the prefix
 * cutter with a few single calls. Text going out is encoded, checked for the replaced characters,
 * then decoded again to give what the receiver sees. Bytes coming in are decoded alone, with
 * U+FFFD for what cannot be read.
 */
#include "platform/gbk_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace zq {
namespace {

// What the user types, what goes out, which characters were lost and what the friend's window shows.
struct TypedCase {
    const char* name;
    std::string utf8;
    std::string gbk;
    // Byte offsets into utf8, end not included: in a😀b the emoji fills bytes 1 to 4, which gives
    // {1, 5}.
    std::vector<TextRange> lost;
    std::string shown;  // the GBK bytes read back
};

TEST(GbkTextTest, TypedTextsGoOutWithOneMarkPerCharacterGbkLacks) {
    const TypedCase cases[] = {
        {"ascii", "Hi there!", "Hi there!", {}, "Hi there!"},
        {"gbk chinese", "中文，好", "\xD6\xD0\xCE\xC4\xA3\xAC\xBA\xC3", {}, "中文，好"},
        {"precomposed accent", "é", "\xA8\xA6", {}, "é"},
        {"emoji", "a😀b", "a?b", {{1, 5}}, "a?b"},
        {"two emoji", "😀😀", "??", {{0, 4}, {4, 8}}, "??"},
        {"supplementary ideograph", "𠀀中", "?\xD6\xD0", {{0, 4}}, "?中"},
        {"combining accent", "e\xCC\x81!", "e?!", {{1, 3}}, "e?!"},
        {"lone surrogate's bytes", "x\xED\xA0\x80y", "x?y", {{1, 4}}, "x?y"},
        {"stray continuation byte", "\x80z", "?z", {{0, 1}}, "?z"},
        {"cut sequence inside", "\xE6\x96" "A", "?A", {{0, 2}}, "?A"},
        {"cut sequence at the end", "中\xE6\x96", "\xD6\xD0?", {{3, 5}}, "中?"},
        {"cut four-byte sequence at the end", "\xF0\x9F\x98", "?", {{0, 3}}, "?"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GbkEncoding e = EncodeGbk(c.utf8);
        EXPECT_EQ(e.m_gbk, c.gbk);
        EXPECT_EQ(e.m_lost, c.lost);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
        // Not a round trip to utf8, since a lost character comes back as a question mark.
        EXPECT_EQ(GbkToUtf8(e.m_gbk), c.shown);
    }
}

TEST(GbkTextTest, PeerBytesShowOneReplacementPerBadCharacter) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        // A bad lead uses up one byte, so the space after \x81 survives; the unmapped pair A2 A0
        // uses up both.
        std::string gbk;
        std::string utf8;
    } cases[] = {
        {"ascii", "ok?", "ok?"},
        {"gbk chinese", "\xC4\xE3\xBA\xC3", "你好"},
        {"unmapped pair", "a\xA2\xA0" "b", "a" + fffd + "b"},
        {"byte that cannot lead", "\xFF" "A", fffd + "A"},
        {"lead without a trail byte", "\x81 x", fffd + " x"},
        {"cut pair at the end", "\xD6\xD0\xCE", "中" + fffd},
        {"lone lead", "\xD6", fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
}

TEST(GbkTextTest, PrefixNeverCutsADoubleByteCharacter) {
    // The limit counts bytes: 3 would split CE C4, so 2 come back.
    EXPECT_EQ(GbkPrefix("\xD6\xD0\xCE\xC4", 3), "\xD6\xD0");
    EXPECT_EQ(GbkPrefix("a\xD6\xD0", 2), "a");
    EXPECT_EQ(GbkPrefix("a\xD6\xD0", 3), "a\xD6\xD0");
    EXPECT_EQ(GbkPrefix("abcdef", 4), "abcd");
    EXPECT_EQ(GbkPrefix("\x81 \xD6\xD0", 2), "\x81 ");  // a lead without a trail counts alone
}

}  // namespace
}  // namespace zq
