// The history file's bytes, damaged and foreign files, and the viewer's paging, search and text export.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/file_system.h"
#include "platform/gbk_text.h"
#include "support/manual_event_loop.h"
#include "support/recording_chat_views.h"
#include "support/temp_folder.h"
#include "ui/messaging/history_dlg.h"
#include "ui/messaging/history_file.h"

namespace zq::test {
namespace {

// Checks the chat history from its stored bytes up to the viewer that pages through it.
// MakeRecords gives record i the sender 100 + i, the time 1700000000 + i and a text ending in i,
// so a wrong record shows at once. The bytes from CHistoryFile::Store are the yardstick: Load must
// read them back, and CChatHistory must arrive at the same bytes by appending. The viewer tests
// save such records to a file in a temporary folder and run the loop, because a page appears only
// when a timer fires.
CHistoryFile::Records MakeRecords(int n, const std::string& prefix = "text ") {
    CHistoryFile::Records records;
    for (int i = 0; i < n; ++i)
        records.push_back(std::make_unique<CChatRecode>(100 + i, "name", uint32_t(1700000000 + i), prefix + std::to_string(i)));
    return records;
}

// Goes through unsigned char so that bytes from 0x80 up are not sign-extended into eight digits.
// Two digits, a space and the terminator exactly fill the buffer of four.
std::string Hex(std::string_view bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) std::snprintf(b, sizeof b, "%02X ", c), out += b;
    return out;
}

TEST(HistoryFile, BytesOfTheArchive) {
    // An empty history still has its two-byte count. The length is given because the literal would
    // otherwise end at its first zero.
    EXPECT_EQ(CHistoryFile::Store({}), std::string("\0\0", 2));

    CHistoryFile::Records records;
    // Every byte of the id and the time differs, so the checks below show the byte order, low byte
    // first.
    records.push_back(std::make_unique<CChatRecode>(0x01020304, "ab", 0x0A0B0C0D, std::string(300, 'x')));
    records.push_back(std::make_unique<CChatRecode>(7, "", 1, "hi"));
    const std::string bytes = CHistoryFile::Store(records);
    EXPECT_EQ(Hex(bytes.substr(0, 2)), "02 00 ");
    EXPECT_EQ(Hex(bytes.substr(2, 6)), "FF FF 01 00 0B 00 ");  // new class, schema 1, name length 11
    EXPECT_EQ(bytes.substr(8, 11), "CChatRecode");
    EXPECT_EQ(Hex(bytes.substr(19, 4)), "04 03 02 01 ");  // sender id
    EXPECT_EQ(Hex(bytes.substr(23, 3)), "02 61 62 ");     // name
    EXPECT_EQ(Hex(bytes.substr(26, 3)), "FF 2C 01 ");     // a 300-byte text: FF then the u16 length
    EXPECT_EQ(bytes.substr(29, 300), std::string(300, 'x'));
    EXPECT_EQ(Hex(bytes.substr(329, 4)), "0D 0C 0B 0A ");  // the time comes last
    // After the tag come the id 7, an empty name as length 0, the text as length 2 and "hi", and
    // the time 1. The class name is not repeated.
    EXPECT_EQ(Hex(bytes.substr(333)), "01 80 07 00 00 00 00 02 68 69 01 00 00 00 ");  // 0x8001: the known class

    const CHistoryFile::Read read = CHistoryFile::Load(bytes);
    ASSERT_TRUE(read.complete());
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(*read.records[0], *records[0]);
    EXPECT_EQ(*read.records[1], *records[1]);
}

TEST(HistoryFile, SeventyThousandRecordsUseTheLongCount) {
    const CHistoryFile::Records records = MakeRecords(70000);
    const std::string bytes = CHistoryFile::Store(records);
    // 70000 is 0x11170, stored low byte first as 70 11 01 00.
    EXPECT_EQ(Hex(bytes.substr(0, 6)), "FF FF 70 11 01 00 ");  // 0xFFFF, then 70000 as four bytes
    const CHistoryFile::Read read = CHistoryFile::Load(bytes);
    ASSERT_TRUE(read.complete());
    ASSERT_EQ(read.records.size(), 70000u);
    EXPECT_EQ(*read.records[69999], *records[69999]);
}

TEST(HistoryFile, DamagedFilesGiveWhatCouldBeReadAndAnotherSchemaNothing) {
    const std::string bytes = CHistoryFile::Store(MakeRecords(3));
    struct Case {
        const char* name;
        std::string bytes;
        size_t records;
        CArchiveReader::Error error;
    };
    std::string otherSchema = bytes;
    // Offset 4 is the low byte of the schema, after the two count bytes and the FF FF of a new
    // class.
    otherSchema[4] = 2;
    std::string badTag = bytes;
    // The first record is 4 bytes of id, 1 + 4 of name, 1 + 6 of text and 4 of time, 20 in all, so
    // the second tag starts at 2 + 6 + 11 + 20 = 39.
    const size_t second = 2 + 6 + 11 + (4 + 5 + 7 + 4);  // the second record's tag
    badTag[second] = 0x05, badTag[second + 1] = 0x80;
    // Cutting two bytes leaves half of the third record's time, so that record is dropped whole.
    // The count of 16 runs out of data after three good records, which are kept.
    const Case cases[] = {
        {"cut inside the third record", bytes.substr(0, bytes.size() - 2), 2, CArchiveReader::Error::kTruncated},
        {"cut after the count", bytes.substr(0, 2), 0, CArchiveReader::Error::kTruncated},
        {"count larger than the records", std::string("\x10\x00", 2) + bytes.substr(2), 3,
         CArchiveReader::Error::kTruncated},
        {"a class reference never described", badTag, 1, CArchiveReader::Error::kBadIndex},
        {"schema 2", otherSchema, 0, CArchiveReader::Error::kBadSchema},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CHistoryFile::Read read = CHistoryFile::Load(c.bytes);
        EXPECT_EQ(read.records.size(), c.records);
        EXPECT_EQ(read.error, c.error);
    }
}

// The history as the chat window holds it: lines appended to what a file gave must come out as the file
// a whole rewrite would give, and the texts read in place must stay right when the count grows its
// long form in front of them.
TEST(ChatHistory, AppendsAfterWhatAFileGaveAndKeepsItsTextsAcrossTheLongCount) {
    const CHistoryFile::Records three = MakeRecords(3);
    const std::string bytes = CHistoryFile::Store(three);
    struct Case {
        const char* name;
        std::string bytes;
        size_t kept;
        CArchiveReader::Error error;
    };
    // What follows the last good record, be it half a record or junk, must be gone before the next
    // one is appended. The long-form count must also shrink back to two bytes, as Store writes it
    // for four records.
    const Case cases[] = {
        {"whole", bytes, 3, CArchiveReader::Error::kNone},
        {"cut inside the third record", bytes.substr(0, bytes.size() - 2), 2, CArchiveReader::Error::kTruncated},
        {"count in the long form", std::string("\xFF\xFF\x03\x00\x00\x00", 6) + bytes.substr(2), 3,
         CArchiveReader::Error::kNone},
        {"bytes after the last record", bytes + "junk", 3, CArchiveReader::Error::kNone},
        {"cut after the count", bytes.substr(0, 2), 0, CArchiveReader::Error::kTruncated},
        {"one byte", bytes.substr(0, 1), 0, CArchiveReader::Error::kTruncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChatHistory history;
        EXPECT_EQ(history.Load(std::string(c.bytes)), c.error);
        ASSERT_EQ(history.size(), c.kept);
        history.Add(7, "me", 1700000100, "added");
        CHistoryFile::Records expected;
        for (size_t i = 0; i < c.kept; ++i) expected.push_back(std::make_unique<CChatRecode>(*three[i]));
        expected.push_back(std::make_unique<CChatRecode>(7, "me", 1700000100, "added"));
        // With nothing kept, the added record has to bring the class description itself; after a
        // kept one it must use the short tag. Comparing with a full rewrite covers both.
        EXPECT_EQ(Hex(history.Bytes()), Hex(CHistoryFile::Store(expected)));
        EXPECT_EQ(history[c.kept], (ChatRecodeView{7, "me", 1700000100, "added"}));
    }

    CChatHistory history;
    // 0xFFFE is the highest count that fits the short form, since 0xFFFF announces the long one.
    for (int i = 0; i < 0xFFFE; ++i) history.Add(i, "n", uint32_t(i), "t" + std::to_string(i));
    EXPECT_EQ(Hex(history.Bytes().substr(0, 2)), "FE FF ");
    history.Add(-1, "last", 9, "the 65535th");  // the count no longer fits two bytes
    EXPECT_EQ(Hex(history.Bytes().substr(0, 6)), "FF FF FF FF 00 00 ");
    // The long form puts four more bytes in front of the records. The first, the previous last and
    // the new last record show that every text is still found after that shift.
    EXPECT_EQ(history[0], (ChatRecodeView{0, "n", 0, "t0"}));
    EXPECT_EQ(history[0xFFFD], (ChatRecodeView{0xFFFD, "n", 0xFFFD, "t65533"}));
    EXPECT_EQ(history[0xFFFE], (ChatRecodeView{-1, "last", 9, "the 65535th"}));
    CChatHistory again;
    EXPECT_EQ(again.Load(std::string(history.Bytes())), CArchiveReader::Error::kNone);
    ASSERT_EQ(again.size(), 0xFFFFu);
    EXPECT_EQ(again[0xFFFE], history[0xFFFE]);
}

class HistoryViewerTest : public ::testing::Test {
protected:
    void Open(int records) {
        ASSERT_TRUE(CHistoryFile::SaveFile(path, MakeRecords(records)));
        // The path comes from a callback that captures the fixture, so the viewer must not outlive
        // it.
        viewer = std::make_unique<CHistoryDlg>(loop, view, 42, [this] { return path; });
        viewer->OnInitDialog();
        loop.Advance(1);  // timer 9 shows the last page
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> bodies;
        for (const auto& line : view.lines) bodies.push_back(line.body);
        return bodies;
    }
    // Both ends are included: Texts(5, 24) is 20 texts.
    static std::vector<std::string> Texts(int from, int to) {
        std::vector<std::string> texts;
        for (int i = from; i <= to; ++i) texts.push_back("text " + std::to_string(i));
        return texts;
    }

    // The order of the members matters: path is built from folder, and viewer comes last so that
    // it is destroyed before the loop and the view it was given.
    CTempFolder folder;
    std::string path = folder.Path() + "12345_42.txt";
    CManualEventLoop loop;
    CRecordingHistoryView view;
    std::unique_ptr<CHistoryDlg> viewer;
};

TEST_F(HistoryViewerTest, PagingWithTwentyFiveRecords) {
    Open(25);
    EXPECT_EQ(Shown(), Texts(5, 24));
    viewer->OnCommand(CHistoryDlg::kPrevious);
    // Going back ends on record 5, the first line of the page just left, so the pages overlap by
    // one. Going forward starts after it, at 6, and stops at the last record with 19 lines.
    EXPECT_EQ(Shown(), Texts(0, 5));
    viewer->OnCommand(CHistoryDlg::kNext);
    EXPECT_EQ(Shown(), Texts(6, 24));
    viewer->OnCommand(CHistoryDlg::kNext);  // from the last page: the same page again
    EXPECT_EQ(Shown(), Texts(6, 24));
    // Header: the name, two spaces, the local time.
    EXPECT_EQ(view.lines[0].header.substr(0, 6), "name  ");
    EXPECT_EQ(view.lines[0].header.size(), 6u + 19u);
    EXPECT_EQ(view.lines[0].style.m_height, 180);
}

TEST_F(HistoryViewerTest, PagingWithFifteenRecords) {
    Open(15);
    EXPECT_EQ(Shown(), Texts(0, 14));
    viewer->OnCommand(CHistoryDlg::kPrevious);
    EXPECT_EQ(Shown(), Texts(0, 14));
    EXPECT_EQ(viewer->FirstIndex(), 0);
    // The last index is one past the last shown record, 14.
    EXPECT_EQ(viewer->LastIndex(), 15);
}

TEST_F(HistoryViewerTest, SearchIgnoresCaseAndLeavesDoubleByteCharactersAlone) {
    CHistoryFile::Records records;
    auto add = [&](const std::string& name, const std::string& text) {
        records.push_back(std::make_unique<CChatRecode>(1, name, 1700000000, text));
    };
    // The name matches the search but the text does not, which shows that names are not searched.
    add("ABC", "nothing here");
    add("x", "say abc please");
    add("x", "XaBcY");
    add("x", "\x81\x41");  // a double-byte character whose trail byte is an 'A'
    add("x", "\x81\x61");
    ASSERT_TRUE(CHistoryFile::SaveFile(path, records));
    viewer = std::make_unique<CHistoryDlg>(loop, view, 42, [this] { return path; });
    viewer->OnInitDialog();
    struct Case {
        const char* search;
        std::vector<std::string> found;
    };
    // Lower-casing byte by byte would turn 81 41 into 81 61, and the second search would find
    // both. An empty search lists every record.
    const Case cases[] = {
        {"ABC", {"say abc please", "XaBcY"}},
        {"\x81\x41", {"\x81\x41"}},
        {"", {"nothing here", "say abc please", "XaBcY", "\x81\x41", "\x81\x61"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        view.search = c.search;
        viewer->OnCommand(CHistoryDlg::kSearch);
        loop.Advance(1);
        EXPECT_EQ(Shown(), c.found);
    }
    // The Z after the pair is lowered again, and a lead byte at the very end, with no trail byte,
    // stays as it is.
    EXPECT_EQ(CHistoryDlg::LowerGbk("AB\x81\x41Z\x81"), "ab\x81\x41z\x81");
}

TEST_F(HistoryViewerTest, SaveAsTextWritesTheShownRecordsInOrder) {
    // The expected text holds fixed clock times, so the local zone must be UTC: 1700000000 is
    // 22:13:20 there.
    setenv("TZ", "UTC", 1);
    tzset();
    Open(2);
    view.savePath = folder.Path() + "out.txt";
    viewer->OnCommand(CHistoryDlg::kSave);
    EXPECT_EQ(view.askedFilter, Utf8ToGbk("文本文件(*.txt)|*.txt|All Files(*.*)|*.*|"));
    EXPECT_EQ(view.askedExtension, "txt");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(*view.savePath, text));
    // Each record is a line with time and name, then the text, then two empty lines, the last
    // record included.
    EXPECT_EQ(text,
              "2023-11-14 22:13:20 name\r\ntext 0\r\n\r\n\r\n"
              "2023-11-14 22:13:21 name\r\ntext 1\r\n\r\n\r\n");
    // A file that cannot be created is ignored.
    EXPECT_FALSE(viewer->SaveAsText(folder.Path() + "missing/out.txt"));
    // An empty path stands for a save dialog that the user cancelled.
    view.savePath.reset();
    viewer->OnCommand(CHistoryDlg::kSave);  // cancelled: nothing
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace zq::test
