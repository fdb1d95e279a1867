// List files ("friend.txt", "enemy.txt") byte by byte. Expected bytes are written out by hand:
//   count u16 (or FFFF + u32), class description FFFF 0100 0B00 "CFriendInfo" before the first record,
//   0180 before every later one; record = id u32, account, nickname, mark u32, face u32, online u8 (always
//   written 0), peer address, port u32, extra text; texts counted (1 byte, FF + u16, FF FFFF + u32).

#include "protocol/friend_info.h"
#include "support/hex_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zq {
namespace {

using test::Hex;

// Lowest byte first, whatever the machine's own order: 7001 is 0x1B59 and gives 59 1B 00 00.
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// After the FFFF come schema 1 and the name length 11 (0B00), both u16, then the name without a
// terminator.
const std::string kDescription = Hex("FFFF 0100 0B00") + "CFriendInfo";
// Read as a u16 this is 0x8001: the high bit marks a reference to a class, and 1 is the number the
// class got when it was described.
const std::string kReference = Hex("0180");
const std::string kGbkName = "\xC0\xCF\xCD\xF5";  // "老王"

// A record with every number 0 and every text empty, but for its id.
std::string BareRecord(uint32_t id) { return Le32(id) + Hex("00 00 00000000 00000000 00 00 00000000 00"); }

// Gives each stored field except the online flag a value of its own, so swapped fields would show.
// The negative id checks that the sign survives as FEFFFFFF, and the nickname is raw GBK whose
// length is counted in bytes (4), not characters.
CFriendInfo Bob() {
    CFriendInfo bob;
    bob.m_userId = -2;
    bob.m_account = "bob";
    bob.m_nickname = kGbkName;
    bob.m_memberMark = 3;
    bob.m_faceIndex = 73;
    bob.m_peerAddress = "10.0.0.7";
    bob.m_peerPort = 7001;
    bob.m_extraText = "x";
    return bob;
}

// The online byte is a parameter because storing must produce 00 whereas the loading test needs a
// file that says 01. The mark 3, face 73 (0x49) and port 7001 (0x1B59) are little-endian.
std::string BobBytes(const char* onlineByte) {
    return Hex("FEFFFFFF 03") + "bob" + Hex("04") + kGbkName + Hex("03000000 49000000") + Hex(onlineByte) + Hex("08") +
           "10.0.0.7" + Hex("591B0000 01") + "x";
}

// The pointers borrow from the vector, so it must outlive them and must not grow while they are in
// use.
std::vector<CFriendInfo*> Pointers(std::vector<CFriendInfo>& records) {
    std::vector<CFriendInfo*> out;
    for (auto& r : records) out.push_back(&r);
    return out;
}

TEST(FriendInfo, ListFileGoldenBytes) {
    CFriendInfo empty;
    // Four different bytes, so a wrong byte order cannot go unnoticed: the file holds 04030201.
    empty.m_userId = 0x01020304;
    empty.m_online = 1;                       // not cached
    empty.m_pendingOfflineTime = 1700000000;  // never written
    CFriendInfo bob = Bob();
    bob.m_online = 1;
    CFriendInfo longTexts;
    longTexts.m_userId = 5;
    // 255 is the first length that cannot stand in one byte, because FF is the escape; it becomes
    // FF FF00. 70000 is 0x11170 and no longer fits a u16, so it needs the second escape as well.
    longTexts.m_nickname = std::string(255, 'n');
    longTexts.m_extraText = std::string(70000, 'e');

    struct Case {
        const char* name;
        std::vector<CFriendInfo> records;
        std::string golden;
    };
    const Case cases[] = {
        {"no records", {}, Hex("0000")},
        {"empty texts are one zero byte each, then a reference before the second record",
         {empty, bob},
         Hex("0200") + kDescription + Hex("04030201 00 00 00000000 00000000 00 00 00000000 00") + kReference +
             BobBytes("00")},
        {"255- and 70000-byte texts",
         {longTexts},
         Hex("0100") + kDescription + Hex("05000000 00 FF FF00") + std::string(255, 'n') +
             Hex("00000000 00000000 00 00 00000000 FF FFFF 70110100") + std::string(70000, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CFriendInfo> records = c.records;
        EXPECT_EQ(CFriendInfo::StoreList(Pointers(records)), c.golden);
        const CFriendInfo::ListRead read = CFriendInfo::LoadList(c.golden);
        EXPECT_TRUE(read.complete);
        ASSERT_EQ(read.records.size(), records.size());
        // Only fields that survive loading are compared; the extra text is read past but not kept,
        // so whole records would differ.
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(read.records[i]->m_userId, records[i].m_userId);
            EXPECT_EQ(read.records[i]->m_nickname, records[i].m_nickname);
        }
    }
}

TEST(FriendInfo, LoadKeepsTheCachedFieldsAndDropsPresence) {
    // The file says online and holds an address and extra text: none of it reaches the record.
    const std::string file = Hex("0100") + kDescription + BobBytes("01");
    const CFriendInfo::ListRead read = CFriendInfo::LoadList(file);
    ASSERT_TRUE(read.complete);
    ASSERT_EQ(read.records.size(), 1u);
    const CFriendInfo& r = *read.records[0];
    EXPECT_EQ(r.m_userId, -2);
    EXPECT_EQ(r.m_account, "bob");
    EXPECT_EQ(r.m_nickname, kGbkName);
    EXPECT_EQ(r.m_memberMark, 3);
    EXPECT_EQ(r.m_faceIndex, 73);
    // The port is kept even though the address it belongs to is dropped.
    EXPECT_EQ(r.m_peerPort, 7001);
    EXPECT_EQ(r.m_online, 0);
    EXPECT_EQ(r.m_peerAddress, "");
    EXPECT_EQ(r.m_extraText, "");
    EXPECT_EQ(r.m_pendingOfflineTime, 0u);
}

TEST(FriendInfo, CountEscapeFrom65535Records) {
    struct Case {
        uint32_t count;
        const char* countBytes;
    };
    // 65534 is the last count that fits the plain u16. 65535 would look like the escape FFFF, so
    // it is already written in the long form.
    const Case cases[] = {{65534, "FEFF"}, {65535, "FFFF FFFF0000"}, {70000, "FFFF 70110100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<CFriendInfo> records(c.count);
        std::string golden = Hex(c.countBytes);
        for (uint32_t i = 0; i < c.count; ++i) {
            // Ids run from 1, so the last record's id equals the count and proves that reading
            // reached the end.
            records[i].m_userId = int32_t(i + 1);
            golden += (i == 0 ? kDescription : kReference) + BareRecord(i + 1);
        }
        EXPECT_EQ(CFriendInfo::StoreList(Pointers(records)), golden);
        const CFriendInfo::ListRead read = CFriendInfo::LoadList(golden);
        EXPECT_TRUE(read.complete);
        ASSERT_EQ(read.records.size(), c.count);
        EXPECT_EQ(read.records.back()->m_userId, int32_t(c.count));
    }
}

TEST(FriendInfo, CutFileKeepsTheRecordsCompletedBeforeTheCut) {
    const std::string pieces[] = {Hex("0300"), kDescription + BareRecord(11), kReference + BobBytes("00"),
                                  kReference + BareRecord(13)};
    std::string file;
    std::vector<size_t> ends;  // where each record ends
    for (const std::string& p : pieces) {
        file += p;
        ends.push_back(file.size());
    }
    // The first entry is the end of the count, not of a record; without it, ends[i] belongs to
    // record i.
    ends.erase(ends.begin());
    // Tries each length short of the full file. The first record ends at byte 40 (2 for the count,
    // 17 for the description, 21 for the record), so a cut at 39 yields no record and a cut at 40
    // yields one.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SCOPED_TRACE(cut);
        const CFriendInfo::ListRead read = CFriendInfo::LoadList(std::string_view(file).substr(0, cut));
        size_t whole = 0;
        while (whole < ends.size() && ends[whole] <= cut) ++whole;
        // Even a cut exactly between two records is incomplete, since the count promises three.
        EXPECT_FALSE(read.complete);
        ASSERT_EQ(read.records.size(), whole);
        if (whole >= 2) {
            EXPECT_EQ(read.records[1]->m_account, "bob");
        }
    }
    EXPECT_TRUE(CFriendInfo::LoadList(file).complete);
}

TEST(FriendInfo, HostileOrForeignFilesYieldWhatCouldBeRead) {
    struct Case {
        const char* name;
        std::string file;
        size_t records;
        bool complete;
    };
    // Claimed counts and lengths are checked against what is really there: memory set aside by the
    // claim alone would run to gigabytes. In the case with 0200, the class has number 1 and the
    // first object number 2, so the second record points back instead of bringing data. Bytes
    // after the claimed records are no error, but an empty file is incomplete because even its
    // count is missing.
    const Case cases[] = {
        {"4 billion records claimed in 20 bytes", Hex("FFFF FFFFFFFF") + std::string(14, '\x01'), 0, false},
        {"4 billion records claimed, one present", Hex("FFFF FFFFFFFF") + kDescription + BareRecord(1), 1, false},
        {"a 4 GB account text", Hex("0100") + kDescription + Le32(1) + Hex("FF FFFF FEFFFFFF") + "ab", 0, false},
        {"another schema", Hex("0100 FFFF 0200 0B00") + "CFriendInfo" + BareRecord(1), 0, false},
        {"another class", Hex("0100 FFFF 0100 0B00") + "CChatRecode" + BareRecord(1), 0, false},
        {"second record refers to the first object", Hex("0200") + kDescription + BareRecord(1) + Hex("0200"), 1,
         false},
        {"fewer records claimed than present", Hex("0100") + kDescription + BareRecord(1) + kReference + BareRecord(2),
         1, true},
        {"empty file", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CFriendInfo::ListRead read = CFriendInfo::LoadList(c.file);
        EXPECT_EQ(read.records.size(), c.records);
        EXPECT_EQ(read.complete, c.complete);
    }
}

}  // namespace
}  // namespace zq
