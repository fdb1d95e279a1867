/*
 * Checks how chat messages turn into paragraphs, indents, styles and pictures. The fixture loads
 * three face codes, two of them with pictures, and passes a recording display to the manager,
 * which writes through the display interface. Assertions then read the recorded paragraphs,
 * insertion formats and scroll requests. The display state builds up over calls within a test, so
 * the order of appends matters; gtest makes a new fixture for each test.
 */
#include "ui/messaging/face_manager.h"

#include <gtest/gtest.h>

#include "platform/gbk_text.h"

namespace zq {
namespace {

// A display that keeps its paragraphs (text with pictures as [n], and the indent) and the calls that matter.
class CRecordingDisplay : public IRichTextDisplay {
public:
    struct Paragraph {
        std::string text;
        int indent = 0;
        bool operator==(const Paragraph&) const = default;
    };
    // Starts with one empty paragraph, so back() is valid and LastLineEmpty() is true before
    // anything is written.
    std::vector<Paragraph> paragraphs{{}};
    std::vector<ChatTextStyle> textStyles;  // the format of every text insertion
    int pictures = 0;
    bool writable = false;
    bool wasWritable = false;
    bool outOfView = false;
    int scrolls = 0;
    ChatTextStyle format;

    void SetReadOnly(bool readOnly) override {
        writable = !readOnly;
        wasWritable = wasWritable || writable;
    }
    void CaretToEnd() override {}
    bool LastLineEmpty() const override { return paragraphs.back().text.empty(); }
    void SetCharFormat(const ChatTextStyle& style) override { format = style; }
    void SetParagraphIndent(int twips) override { paragraphs.back().indent = twips; }
    // A newline opens a paragraph that inherits the indent of the one before, which is why the
    // trailing empty paragraph after a body is expected at 200.
    void ReplaceSelection(const std::string& gbk) override {
        EXPECT_TRUE(writable);
        textStyles.push_back(format);
        for (char c : gbk) {
            if (c == '\n') paragraphs.push_back({"", paragraphs.back().indent});
            else paragraphs.back().text += c;
        }
    }
    void InsertPicture(int entry, const ChatTextStyle&) override {
        EXPECT_TRUE(writable);
        ++pictures;
        paragraphs.back().text += "[" + std::to_string(entry) + "]";
    }
    bool EndOutOfView() override { return outOfView; }
    void PostScrollToBottom() override { ++scrolls; }
};

class FaceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(faces.Catalog().LoadXml(
            "<Face><Unit><Context>/a</Context></Unit><Unit><Context>/b</Context></Unit>"
            "<Unit><Context>/c</Context></Unit></Face>"));
        faces.Catalog().SetPictures(2, 24, 24);  // "/c" has no picture
        body.m_face = Utf8ToGbk("宋体");
        body.m_height = 240;
        body.m_colour = {200, 10, 10};
        body.m_bold = true;
    }
    CFaceManager faces;
    CRecordingDisplay display;
    ChatTextStyle body;
};

// The empty paragraph left by the first message is reused for "bob" and its indent goes back to 0,
// so no blank line separates the messages.
TEST_F(FaceManagerTest, EveryPartOnAFreshLineBodiesIndented) {
    faces.AppendMessage(display, "alice  2026-01-01 10:00:00", "hi/a there", body);
    faces.AppendMessage(display, "bob", "one\ntwo", body);
    using P = CRecordingDisplay::Paragraph;
    EXPECT_EQ(display.paragraphs, (std::vector<P>{{"alice  2026-01-01 10:00:00", 0},
                                                 {"hi[0] there", 200},
                                                 {"bob", 0},
                                                 {"one", 200},
                                                 {"two", 200},
                                                 {"", 200}}));
    EXPECT_FALSE(display.writable);  // read-only again
    // the header's style: the body's face, 180 twips, blue, plain
    ChatTextStyle header;
    // Height and bold are left at the defaults of ChatTextStyle, so the comparison relies on those
    // as well.
    header.m_face = body.m_face;
    header.m_colour = {0, 0, 255};
    EXPECT_EQ(display.textStyles.front(), header);
    EXPECT_EQ(display.textStyles.back(), body);
}

TEST_F(FaceManagerTest, AnEmptyHeaderAddsNoLine) {
    faces.AppendMessage(display, "", "notice", body);
    faces.AppendMessage(display, "", "again", body);
    // Two notices and the empty paragraph after the last one make three; an inserted empty header
    // would add more.
    ASSERT_EQ(display.paragraphs.size(), 3u);
    EXPECT_EQ(display.paragraphs[0].text, "notice");
    EXPECT_EQ(display.paragraphs[1].text, "again");
}

TEST_F(FaceManagerTest, PicturesUpToTheLimitThenText) {
    std::string text;
    for (int i = 0; i < 3005; ++i) text += "/a";
    faces.AppendPart(display, text, body, false);
    // The 3001st code still becomes a picture and the last four stay text, so the tail is "[0]"
    // plus four times "/a": 3 + 8 = 11 characters.
    EXPECT_EQ(display.pictures, 3001);
    const std::string& shown = display.paragraphs.back().text;
    EXPECT_EQ(shown.substr(shown.size() - 11), "[0]/a/a/a/a");
}

TEST_F(FaceManagerTest, ACodeWithoutPictureStaysText) {
    // "/c" is entry 2 in the catalogue, beyond the two pictures, while "/b" is entry 1 and is
    // shown.
    faces.AppendPart(display, "x/c/b", body, false);
    EXPECT_EQ(display.paragraphs.back().text, "x/c[1]");
}

TEST_F(FaceManagerTest, OnlyABodyScrollsAndOnlyWhenItsEndIsOutOfView) {
    faces.AppendMessage(display, "h", "in view", body);
    EXPECT_EQ(display.scrolls, 0);
    display.outOfView = true;
    // The last argument marks a header, which must not scroll even though the end is out of view.
    faces.AppendPart(display, "header", body, true);
    EXPECT_EQ(display.scrolls, 0);
    faces.AppendMessage(display, "h", "below", body);
    EXPECT_EQ(display.scrolls, 1);
}

}  // namespace
}  // namespace zq
