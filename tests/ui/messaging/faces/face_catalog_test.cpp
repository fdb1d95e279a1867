/*
 * Checks how a face catalogue is read from XML and how it cuts a text into plain and picture
 * segments. Loading builds the entries and an index that groups them by the first character of
 * their codes; Split looks up that index and tries a group's codes in entry order. Small
 * catalogues written in the tests pin down the rules, and the shipped file is then held to them.
 */
#include "ui/messaging/face_catalog.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gbk_text.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using Seg = TextSegment;
// Text segments carry entry -1, so comparing whole segments also catches a picture taken for text.
Seg T(const std::string& text) { return {Seg::kText, text, -1}; }
Seg P(const std::string& code, int entry) { return {Seg::kPicture, code, entry}; }

// A null code1 leaves the Context1 element out altogether. The strings go in unescaped, so they
// must not contain XML markup characters.
std::string Unit(const char* code, const char* code1 = nullptr, const char* help = "h") {
    std::string xml = "<Unit><Context>" + std::string(code) + "</Context>";
    if (code1) xml += "<Context1>" + std::string(code1) + "</Context1>";
    return xml + "<Help>" + help + "</Help></Unit>";
}

// 0 "/a", 1 "/ab", 2 "k" + "/z", 3 "@" (one byte), 4 ":)" + ";)", 5 "//" + "/b" (two codes, one lead)
CFaceCatalog Fixture() {
    CFaceCatalog catalog;
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Face>" + Unit("/a") + Unit("/ab") +
                            Unit("k", "/z") + Unit("@") + Unit(":)", ";)") + Unit("//", "/b") + "</Face>";
    EXPECT_TRUE(catalog.LoadXml(xml));
    return catalog;
}

TEST(FaceCatalog, LeadIndexInTheOrderOfFirstAppearance) {
    const CFaceCatalog catalog = Fixture();
    ASSERT_EQ(catalog.EntryCount(), 6);
    // Every Context is looked at before any Context1: ';' (entry 4's second code) comes last.
    EXPECT_EQ(catalog.LeadCharacters(), "/k@:;");
    const auto& groups = catalog.LeadGroups();
    ASSERT_EQ(groups.size(), 5u);
    // Entry 2 stands before entry 5 although it is here through its second code: a group is
    // ordered by entry, whichever pass found the lead.
    EXPECT_EQ(groups[0].m_entries, (std::vector<int>{0, 1, 2, 5, 5}));  // entry 5 twice: both codes begin with '/'
    EXPECT_EQ(groups[1].m_entries, (std::vector<int>{2}));
    EXPECT_EQ(groups[2].m_entries, (std::vector<int>{3}));
    EXPECT_EQ(groups[3].m_entries, (std::vector<int>{4}));
    EXPECT_EQ(groups[4].m_entries, (std::vector<int>{4}));
}

TEST(FaceCatalog, SplitCases) {
    const CFaceCatalog catalog = Fixture();
    const std::string hello = Utf8ToGbk("你好");
    struct Case {
        std::string text;
        std::vector<Seg> expected;
    };
    // Codes are tried from left to right and the scan goes on behind a match: "///b" gives "//"
    // from the first two bytes and "/b" from the rest. The one-byte "@" needs a byte after it,
    // whereas the two-byte "/z" may end the text.
    const Case cases[] = {
        {"", {}},
        {"plain", {T("plain")}},
        {"x/abc", {T("x"), P("/a", 0), T("bc")}},  // the earlier code wins, not the longer
        {"/a/a", {P("/a", 0), P("/a", 0)}},
        {"hi@", {T("hi@")}},                       // never at the last byte
        {"hi@ ", {T("hi"), P("@", 3), T(" ")}},
        {"@", {T("@")}},
        {"/", {T("/")}},
        {"a/z", {T("a"), P("/z", 2)}},              // a second code ends the text
        {"k;)", {P("k", 2), P(";)", 4)}},
        {"///b", {P("//", 5), P("/b", 5)}},
        {hello + ":)" + hello, {T(hello), P(":)", 4), T(hello)}},
        {"/x/", {T("/x/")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a leftover segment, so a Split that appended instead of replacing the
        // contents would fail even for the empty text.
        std::vector<Seg> segments{T("left over")};
        catalog.Split(c.text, segments);
        EXPECT_EQ(segments, c.expected);
    }
}

TEST(FaceCatalog, EntryOrderDecidesBetweenAContextAndAnEarlierEntrysSecondCode) {
    // Entry 0's second code shares the lead with entry 1's code: entry order, so "/ab" of entry 0 is tried first.
    CFaceCatalog catalog;
    ASSERT_TRUE(catalog.LoadXml("<Face>" + Unit("k", "/ab") + Unit("/a") + "</Face>"));
    std::vector<Seg> segments;
    catalog.Split("/abc", segments);
    // Were all first codes tried before the second ones, entry 1's "/a" would win and leave "bc".
    EXPECT_EQ(segments, (std::vector<Seg>{P("/ab", 0), T("c")}));
}

TEST(FaceCatalog, ThreeThousandFiveCodesAreAllSplitAsPictures) {
    const CFaceCatalog catalog = Fixture();
    std::string text;
    for (int i = 0; i < 3005; ++i) text += "/a";
    std::vector<Seg> segments;
    catalog.Split(text, segments);
    // Codes that touch leave no empty text segments between them, so the count is exactly the
    // number of codes.
    ASSERT_EQ(segments.size(), 3005u);
    EXPECT_EQ(segments.back(), P("/a", 0));  // how many become pictures is the formatter's business
}

TEST(FaceCatalog, ShippedCatalogue) {
    CFaceCatalog catalog;
    // ZQ_SOURCE_DIR has to be set for the run, as a std::string cannot be built from a null
    // pointer.
    const std::string path = std::string(std::getenv("ZQ_SOURCE_DIR")) + "/resources/face.xml";
    ASSERT_TRUE(catalog.Load(path));
    ASSERT_GE(catalog.EntryCount(), 60);
    EXPECT_EQ(catalog.Entry(0).m_help, Utf8ToGbk("微笑"));  // converted to the program's code page
    int withSecondCode = 0;
    for (int i = 0; i < catalog.EntryCount(); ++i) {
        const FaceEntry& entry = catalog.Entry(i);
        SCOPED_TRACE(entry.m_code);
        EXPECT_FALSE(entry.m_code.empty());
        EXPECT_FALSE(entry.m_help.empty());
        // Surviving the way to UTF-8 and back shows that the help text is well-formed in the code
        // page.
        EXPECT_EQ(Utf8ToGbk(GbkToUtf8(entry.m_help)), entry.m_help);
        if (!entry.m_code1.empty()) ++withSecondCode;
        // every code is reachable: in a text it is recognised as its own entry
        for (const std::string& code : {entry.m_code, entry.m_code1}) {
            if (code.empty()) continue;
            std::vector<Seg> segments;
            // The blank at the end is needed because a one-byte code is not recognised as the last
            // byte. An earlier entry whose code is a prefix of this one would hide it and fail
            // here.
            catalog.Split("x" + code + " ", segments);
            EXPECT_EQ(segments, (std::vector<Seg>{T("x"), P(code, i), T(" ")}));
        }
    }
    // Makes sure the loop really met second codes and did not skip them all as empty.
    EXPECT_GT(withSecondCode, 0);
}

TEST(FaceCatalog, BrokenAndOddFiles) {
    test::CTempFolder folder;
    CFaceCatalog catalog;
    EXPECT_FALSE(catalog.Load(folder / "missing.xml"));
    EXPECT_EQ(catalog.EntryCount(), 0);

    struct Case {
        const char* name;
        std::string xml;
        bool loads;
        int entries;
    };
    // A missing or different root element is a failure, while a Face without units loads with no
    // entries. A foreign element ends the reading but keeps what came before it, so that case
    // still loads with one entry.
    const Case cases[] = {
        {"not xml", "this is not <xml", false, 0},
        {"empty", "", false, 0},
        {"no Face element", "<Faces>" + Unit("/a") + "</Faces>", false, 0},
        {"no units", "<Face/>", true, 0},
        {"stops at the first element that is no Unit", "<Face>" + Unit("/a") + "<Other/>" + Unit("/b") + "</Face>",
         true, 1},
        {"comments between units are passed over", "<Face>" + Unit("/a") + "<!-- x -->" + Unit("/b") + "</Face>",
         true, 2},
        {"no Context: its second code is not read",
         "<Face><Unit><Context1>/q</Context1><Help>h</Help></Unit>" + Unit("/b") + "</Face>", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("face.xml", c.xml);
        // The same catalogue is loaded again for each case, so old entries have to go: the last
        // three cases expect 1, 2 and 2, where adding up would give 1, 3 and 5.
        EXPECT_EQ(catalog.Load(folder / "face.xml"), c.loads);
        EXPECT_EQ(catalog.EntryCount(), c.entries);
    }
    // the last case: the entry without Context keeps its place but recognises nothing
    EXPECT_EQ(catalog.Entry(0).m_code1, "");
    EXPECT_EQ(catalog.LeadCharacters(), "/");
    std::vector<Seg> segments;
    catalog.Split("/q/b", segments);
    // "/q" begins with a known lead but matches no code, so it stays text; "/b" is entry 1 because
    // the unit without Context still takes place 0.
    EXPECT_EQ(segments, (std::vector<Seg>{T("/q"), P("/b", 1)}));
}

TEST(FaceCatalog, TextsOfAGbkDocumentAreTakenAsTheyAre) {
    const std::string help = Utf8ToGbk("微笑");
    CFaceCatalog catalog;
    // The help goes in as raw GBK bytes under a GBK declaration; converting them once more on
    // loading would change them.
    ASSERT_TRUE(catalog.LoadXml("<?xml version=\"1.0\" encoding=\"GBK\"?><Face><Unit><Context>/s</Context><Help>" +
                                help + "</Help></Unit></Face>"));
    ASSERT_EQ(catalog.EntryCount(), 1);
    EXPECT_EQ(catalog.Entry(0).m_help, help);
}

TEST(FaceCatalog, PicturesAreKnownByCount) {
    CFaceCatalog catalog = Fixture();
    // Four pictures cover indices 0 to 3, although the fixture has six entries. The -1 of text
    // segments has no picture either.
    catalog.SetPictures(4, 24, 24);
    EXPECT_TRUE(catalog.HasPicture(3));
    EXPECT_FALSE(catalog.HasPicture(4));
    EXPECT_FALSE(catalog.HasPicture(-1));
}

}  // namespace
}  // namespace zq
