/*
 * Checks the resource folder against what the windows expect of it: the manifest against the
 * picture files, pixels of the skin pictures, and the dialog templates and menus returned by the
 * catalog's Find functions. The manifest tests share ReadManifest, and the picture tests decode
 * files through ResourcePath. The last fixture points ZQ_RESOURCE_DIR at a scratch folder, so the
 * same Find functions can be fed damaged or absent text files.
 */
#include "ui/shell/resource_catalog.h"

#include "png_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace zq {
namespace {

using test::DecodePng;
using test::PngImage;
using test::ReadPngSize;

// The field order must match the manifest's columns, because ReadManifest fills a row by position.
// The hot spot stays text since rows other than cursors hold "-" there.
struct ManifestRow {
    int id = 0;
    std::string kind;
    int width = 0, height = 0;
    std::string hotX, hotY, size, roleNote, role, usedBy;
};

// Empty fields in the middle are kept, but nothing is added after a trailing tab. A manifest row
// with an empty last column therefore yields nine fields and fails the count check.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Rows are keyed by kind and number together, because numbers repeat across kinds: there is both a
// bitmap 195 and an icon 195. An absent file gives an empty map without a failure here, so callers
// have to notice that themselves.
std::map<std::pair<std::string, int>, ManifestRow> ReadManifest() {
    std::map<std::pair<std::string, int>, ManifestRow> rows;
    std::ifstream in(ResourceRoot() + "/manifest.tsv");
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto f = SplitTabs(line);
        // The first line that is neither empty nor a comment must be the header. It is compared
        // whole, so a renamed or moved column is reported before rows are read by position.
        if (!header) {
            EXPECT_EQ(line, "number\tkind\twidth\theight\thotspot_x\thotspot_y\tsize\trole_note\trole\tused_by");
            header = true;
            continue;
        }
        // ASSERT macros need a function returning void, so a bad row is reported with EXPECT and
        // then skipped by hand, before f[9] could be read out of range.
        EXPECT_EQ(f.size(), 10u) << line;
        if (f.size() != 10) continue;
        ManifestRow r{std::stoi(f[0]), f[1], std::stoi(f[2]), std::stoi(f[3]), f[4], f[5], f[6], f[7], f[8], f[9]};
        EXPECT_TRUE(rows.emplace(std::make_pair(r.kind, r.id), r).second) << "listed twice: " << line;
    }
    return rows;
}

// Any word other than "bitmap" or "icon" comes out as a cursor, so the manifest test checks the
// word before calling this.
ResourceKind KindOf(const std::string& kind) {
    return kind == "bitmap" ? ResourceKind::kBitmap : kind == "icon" ? ResourceKind::kIcon : ResourceKind::kCursor;
}

TEST(ResourceManifest, EveryRowHasItsPictureAtItsSize) {
    const auto rows = ReadManifest();
    // Without a lower bound, an empty manifest would pass the loop below without checking
    // anything.
    ASSERT_GT(rows.size(), 90u);
    for (const auto& [key, r] : rows) {
        SCOPED_TRACE(r.kind + " " + std::to_string(r.id));
        ASSERT_TRUE(r.kind == "bitmap" || r.kind == "icon" || r.kind == "cursor");
        const auto size = ReadPngSize(ResourcePath(KindOf(r.kind), r.id));
        ASSERT_TRUE(size.has_value()) << ResourcePath(KindOf(r.kind), r.id);
        EXPECT_EQ(size->width, r.width);
        EXPECT_EQ(size->height, r.height);
        EXPECT_TRUE(r.size == "given" || r.size == "chosen");
        EXPECT_FALSE(r.role.empty());
        EXPECT_FALSE(r.usedBy.empty());
        if (r.kind == "cursor") {
            // A hot spot has to lie inside the picture, so for a width of 32 the largest allowed x
            // is 31.
            const int hx = std::stoi(r.hotX), hy = std::stoi(r.hotY);
            EXPECT_TRUE(hx >= 0 && hy >= 0 && hx < r.width && hy < r.height);
        } else {
            EXPECT_EQ(r.hotX, "-");
            EXPECT_EQ(r.hotY, "-");
        }
    }
    // and no picture lies in the folders without a row
    for (const char* folder : {"bitmaps", "icons", "cursors"}) {
        const std::filesystem::path dir = ResourceRoot() + "/" + folder;
        // A missing folder is no fault at this point: rows that needed a picture from it have
        // already failed above.
        if (!std::filesystem::exists(dir)) continue;
        const std::string kind = std::string(folder) == "bitmaps" ? "bitmap" : std::string(folder) == "icons" ? "icon" : "cursor";
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_TRUE(rows.count({kind, std::stoi(e.path().stem().string())})) << e.path();
    }
}

// One entry covers the numbers `first` to `last` inclusive, all of one size: 152 to 155 stands for
// four bitmaps of 69 by 30.
struct FixedSize { const char* kind; int first, last, width, height; };

TEST(ResourceManifest, SizesTheWindowsRelyOn) {
    const FixedSize fixed[] = {
        {"bitmap", 144, 144, 36, 88},   {"bitmap", 238, 238, 36, 88},   {"bitmap", 247, 247, 48, 457},
        {"bitmap", 152, 155, 69, 30},   {"bitmap", 220, 223, 69, 30},   {"bitmap", 205, 205, 53, 22},
        {"bitmap", 149, 151, 20, 20},   {"bitmap", 159, 161, 20, 20},   {"bitmap", 162, 162, 30, 16},
        {"bitmap", 195, 197, 3, 28},    {"bitmap", 188, 190, 3, 19},    {"bitmap", 172, 187, 2, 2},
        {"bitmap", 167, 167, 151 * 32, 32}, {"bitmap", 168, 168, 2416, 16}, {"bitmap", 200, 201, 15, 15},
        {"bitmap", 202, 204, 11, 11},   {"bitmap", 217, 217, 8, 8},     {"bitmap", 218, 219, 155, 226},
        {"icon", 137, 138, 16, 16},     {"icon", 195, 195, 16, 16},     {"icon", 224, 224, 16, 16},
        {"icon", 242, 243, 16, 16},     {"icon", 248, 248, 16, 16},
    };
    const auto rows = ReadManifest();
    for (const auto& f : fixed) {
        for (int id = f.first; id <= f.last; ++id) {
            SCOPED_TRACE(std::string(f.kind) + " " + std::to_string(id));
            const auto it = rows.find({f.kind, id});
            ASSERT_NE(it, rows.end());
            EXPECT_EQ(it->second.width, f.width);
            EXPECT_EQ(it->second.height, f.height);
            // The size column must agree as well: a picture whose size is fixed here may not be
            // listed as "chosen". The second list below asks only that a row exists.
            EXPECT_EQ(it->second.size, "given");
        }
    }
    // numbers the windows name whose size is the skin's own
    const std::pair<const char*, std::vector<int>> named[] = {
        {"bitmap", {140, 142, 143, 145, 146, 147, 148, 169, 170, 171, 198, 199, 206, 207, 208, 209, 210, 211, 212, 213,
                    214, 225, 226, 227, 228, 229, 232, 233, 234, 235, 236, 237, 239, 240, 241, 246}},
        {"icon", {128, 245}},
    };
    for (const auto& [kind, ids] : named)
        for (int id : ids) EXPECT_TRUE(rows.count({kind, id})) << kind << " " << id;
}

// Red is in the top byte and alpha in the lowest, so the shift drops alpha before comparing:
// 0xFF00FF80 and 0xFF00FFFF both count as magenta.
bool IsMagenta(uint32_t rgba) { return (rgba >> 8) == 0xFF00FF; }

// A picture that can't be decoded fails the test here but still returns an empty image, as a
// function with a result can't use ASSERT. Callers check the pixels or the width before reading at
// fixed positions.
PngImage Bitmap(int id) {
    const auto img = DecodePng(ResourcePath(ResourceKind::kBitmap, id));
    EXPECT_TRUE(img.has_value()) << "bitmap " << id;
    return img.value_or(PngImage{});
}

TEST(SkinPictures, RoundedCornersAreKeyedOutAndSquareOnesAreNot) {
    struct Corner { int rounded, square; bool right, bottom; };
    const Corner corners[] = {{144, 238, false, false}, {143, 241, false, true}, {147, 240, true, false}, {146, 239, true, true}};
    for (const auto& c : corners) {
        SCOPED_TRACE(c.rounded);
        const PngImage r = Bitmap(c.rounded), s = Bitmap(c.square);
        ASSERT_FALSE(r.rgba.empty());
        ASSERT_FALSE(s.rgba.empty());
        // The flags pick the outermost pixel of the corner the picture is for. Bitmap 144 is
        // tested at 0,0, and bitmap 146, with both flags set, at its last column and last row.
        const int x = c.right ? r.width - 1 : 0, y = c.bottom ? r.height - 1 : 0;
        EXPECT_TRUE(IsMagenta(r.Pixel(x, y)));
        EXPECT_FALSE(IsMagenta(r.Pixel(r.width / 2, r.height / 2)));  // only the corner is cut away
        for (int yy = 0; yy < s.height; ++yy)
            for (int xx = 0; xx < s.width; ++xx) ASSERT_FALSE(IsMagenta(s.Pixel(xx, yy))) << xx << "," << yy;
    }
    // the tiled edges, panel pieces and strips would punch holes into every window
    for (int id : {140, 142, 145, 148, 162, 188, 189, 190, 195, 196, 197, 172, 176, 181, 187}) {
        const PngImage img = Bitmap(id);
        for (int yy = 0; yy < img.height; ++yy)
            for (int xx = 0; xx < img.width; ++xx) ASSERT_FALSE(IsMagenta(img.Pixel(xx, yy))) << id << " " << xx << "," << yy;
    }
}

TEST(SkinPictures, ScrollStripHasEveryPieceInEveryStateColumn) {
    const PngImage strip = Bitmap(247);
    ASSERT_EQ(strip.width, 48);
    // A piece covers the rows `first` to `first + count - 1`. The one at 442 with 15 rows ends at
    // 456, the last row of the 457 that the size test demands.
    struct Rows { int first, count; bool normalOnly; };
    const Rows pieces[] = {{0, 15, false}, {442, 15, false}, {26, 4, false}, {29, 5, false}, {31, 20, false},
                           {90, 3, false}, {92, 100, true}};
    // Each state is a column 16 pixels wide, so column 1 spans x 16 to 31. Pieces marked
    // normalOnly are checked in column 0 alone, and magenta in their other columns is accepted.
    for (const auto& piece : pieces)
        for (int column = 0; column < (piece.normalOnly ? 1 : 3); ++column)
            for (int y = piece.first; y < piece.first + piece.count; ++y)
                for (int x = column * 16; x < column * 16 + 16; ++x)
                    ASSERT_FALSE(IsMagenta(strip.Pixel(x, y))) << "piece at y " << piece.first << ": " << x << "," << y;
    // the three states look different where the thumb is
    EXPECT_NE(strip.Pixel(8, 40), strip.Pixel(24, 40));
    // x 8, 24 and 40 lie at the middle of the three columns, and y 40 is inside the piece covering
    // rows 31 to 50. Only neighbouring columns are compared, not the first with the third.
    EXPECT_NE(strip.Pixel(24, 40), strip.Pixel(40, 40));
}

// Grey means equal red, green and blue; alpha is ignored. Magenta is not grey, so a single keyed
// pixel makes a face count as coloured.
bool IsGrey(uint32_t p) { return ((p >> 24) & 0xFF) == ((p >> 16) & 0xFF) && ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF); }

TEST(SkinPictures, FaceStripsHoldColourFacesThenTheirGreyCopies) {
    for (const auto& [id, side] : {std::pair{167, 32}, std::pair{168, 16}}) {
        SCOPED_TRACE(id);
        const PngImage strip = Bitmap(id);
        // Both strips hold 151 square faces side by side, 4832 pixels wide at side 32 and 2416 at
        // side 16. The face offsets below depend on this width.
        ASSERT_EQ(strip.width, 151 * side);
        for (int face = 0; face < 151; ++face) {
            bool allGrey = true;
            for (int y = 0; y < side && allGrey; ++y)
                for (int x = face * side; x < (face + 1) * side && allGrey; ++x) allGrey = IsGrey(strip.Pixel(x, y));
            // Faces 74 to 147 must be grey throughout, while 0 to 73 and the last three, 148 to
            // 150, each need at least one coloured pixel. The scan of a face stops at its first
            // coloured pixel.
            EXPECT_EQ(allGrey, face >= 74 && face < 148) << "face " << face;
        }
    }
}

TEST(SkinPictures, BlankTrayIconIsFullyTransparent) {
    const auto blank = DecodePng(ResourcePath(ResourceKind::kIcon, 195));
    ASSERT_TRUE(blank.has_value());
    for (int y = 0; y < blank->height; ++y)
        for (int x = 0; x < blank->width; ++x) ASSERT_EQ(blank->Pixel(x, y) & 0xFF, 0u);
    // The opaque centre of icon 248 is the counter-check: a decoder that returned zero alpha for
    // everything would pass the loop above but fail here.
    const auto online = DecodePng(ResourcePath(ResourceKind::kIcon, 248));
    ASSERT_TRUE(online.has_value());
    EXPECT_EQ(online->Pixel(8, 8) & 0xFF, 0xFFu);
}

struct ControlCase { int id; const char* kind; const char* text; };

TEST(DialogTemplates, MessageBoxesAndMainWindowHaveTheirControls) {
    struct Case { int dialog; int width, height; std::vector<ControlCase> controls; };
    const Case cases[] = {
        {133, 260, 150, {{1, "button", "确认"}, {2, "button", "取消"}, {1021, "static", ""}}},
        {134, 260, 150, {{1, "button", "确认"}, {1021, "static", ""}}},
        {102, 192, 422, {{1000, "tree", ""}, {1001, "browser", ""}, {1002, "button", ""}, {1003, "button", ""},
                         {1004, "button", ""}, {1005, "button", ""}, {1006, "button", ""}, {1007, "button", ""},
                         {1022, "button", ""}}},
        {146, 198, 143, {{1025, "combo", ""}, {1026, "combo", ""}, {1, "button", "确认"}, {2, "button", "取消"}}},
        {142, 394, 294, {{1016, "radio", "Alt + S (Enter换行)"}, {1017, "radio", "Enter   (Alt + Enter换行)"},
                         {1031, "radio", "Ctrl + Alt + X"}, {1019, "radio", ""}, {1032, "hotkey", ""}}},
        {148, 622, 549, {{1034, "browser", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        const auto t = FindDialogTemplate(c.dialog);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->id, c.dialog);
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        // Equal counts plus a lookup of each listed id rule out extra controls as well as missing
        // ones. The order of the controls is not compared.
        EXPECT_EQ(t->controls.size(), c.controls.size());
        for (const auto& want : c.controls) {
            const DialogControl* got = t->Control(want.id);
            ASSERT_NE(got, nullptr) << want.id;
            EXPECT_EQ(got->kind, want.kind);
            EXPECT_EQ(got->text, want.text);
            EXPECT_GT(got->width, 0);
        }
    }
    // Template 102 was already found in the loop, where a failed ASSERT would have ended the test.
    // It carries a second size in dialog units, 128 by 281 beside 192 by 422, a factor of about
    // 1.5 both ways.
    const auto main = FindDialogTemplate(102);
    EXPECT_EQ(main->dluWidth, 128);
    EXPECT_EQ(main->dluHeight, 281);
    EXPECT_FALSE(main->sizeChosen);
    EXPECT_TRUE(FindDialogTemplate(133)->sizeChosen);
    const auto chat = FindDialogTemplate(136);
    EXPECT_TRUE(chat->Control(3)->HasStyle("hidden"));
    EXPECT_FALSE(chat->Control(1006)->HasStyle("hidden"));
    EXPECT_TRUE(chat->Control(10005)->HasStyle("runtime"));
    // A template without controls is still found, unlike an unknown number, which gives no value.
    EXPECT_TRUE(FindDialogTemplate(132)->controls.empty());
    EXPECT_FALSE(FindDialogTemplate(9999).has_value());
}

TEST(DialogTemplates, EveryTemplateTheWindowsNameIsThere) {
    for (int id : {102, 130, 131, 132, 133, 134, 136, 137, 138, 139, 140, 141, 142, 143, 144, 146, 147, 148})
        EXPECT_TRUE(FindDialogTemplate(id).has_value()) << id;
}

// Compares a pop-up's items in order, and separators are not allowed. The count is asserted first
// so the indexing stays in range; that ASSERT leaves only this helper, and the calling test goes
// on.
void ExpectItems(const MenuItem& popup, const std::vector<std::pair<int, const char*>>& items) {
    ASSERT_EQ(popup.children.size(), items.size()) << popup.text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(popup.children[i].id, items[i].first);
        EXPECT_EQ(popup.children[i].text, items[i].second);
        EXPECT_FALSE(popup.children[i].separator);
    }
}

TEST(Menus, FriendTrayAndChatMenusHaveTheirItems) {
    const auto friends = FindMenu(133);
    ASSERT_TRUE(friends.has_value());
    ASSERT_EQ(friends->size(), 3u);
    EXPECT_EQ((*friends)[0].text, "FRIEND_POPUP");
    ExpectItems((*friends)[0], {{32772, "查看聊天记录"}, {32773, "查看好友资料"}, {32774, "删除好友"}, {32775, "移动好友到黑名单"}});
    EXPECT_EQ((*friends)[1].text, "ENEMY_POPUP");
    // Command numbers are shared between pop-ups while the text differs: 32773 is also in the
    // friend menu above under another label.
    ExpectItems((*friends)[1], {{32773, "查看黑名单资料"}, {32777, "删除黑名单"}, {32776, "移动黑名单到好友"}});
    EXPECT_EQ((*friends)[2].text, "STATE_POPUP");
    ExpectItems((*friends)[2], {{32780, "上线"}, {32781, "离线"}});

    const auto tray = FindMenu(136);
    ASSERT_TRUE(tray.has_value());
    ASSERT_EQ(tray->size(), 1u);
    const MenuItem& popup = (*tray)[0];
    EXPECT_EQ(popup.text, "TRAY_POPUP");
    ASSERT_EQ(popup.children.size(), 7u);
    // The tray pop-up mixes plain items, a separator and a nested pop-up, so ExpectItems can't
    // take it whole. Its entries are checked by index, and only the nested part goes through the
    // helper.
    const std::pair<int, const char*> flat[] = {{32778, "Marlo游戏"}, {32779, "我的收件箱"}, {32790, "设置"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(popup.children[i].id, flat[i].first);
        EXPECT_EQ(popup.children[i].text, flat[i].second);
    }
    EXPECT_TRUE(popup.children[3].separator);
    EXPECT_EQ(popup.children[4].text, "我的状态");
    // A nested pop-up has no command of its own and reports id 0.
    EXPECT_EQ(popup.children[4].id, 0);
    ExpectItems(popup.children[4], {{32780, "上线"}, {32781, "离线"}});
    EXPECT_EQ(popup.children[5].id, 32782);
    EXPECT_EQ(popup.children[5].text, "打开蓝鸽");
    EXPECT_EQ(popup.children[6].id, 32783);
    EXPECT_EQ(popup.children[6].text, "退出");

    const auto chat = FindMenu(215);
    ASSERT_TRUE(chat.has_value());
    ASSERT_EQ(chat->size(), 2u);
    EXPECT_EQ((*chat)[0].text, "IDR_RICHMENU");
    ExpectItems((*chat)[0], {{32784, "复制"}});
    EXPECT_EQ((*chat)[1].text, "IDR_MENU_EDIT_INPUT");
    ExpectItems((*chat)[1], {{32787, "剪切"}, {32788, "复制"}, {32786, "粘贴"}});

    // Menus and dialogs are numbered separately: 134 is a dialog template but no menu, while 133
    // is both.
    EXPECT_FALSE(FindMenu(134).has_value());
}

// A resource folder of our own, so the readers see damaged files.
class ScratchResources : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the tests of this fixture don't share a folder
        // within one run.
        m_dir = std::filesystem::temp_directory_path() /
                ("zq-res-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // This only works if the folder is looked up on each call. A root remembered from an
        // earlier test in the same process would hide the scratch files.
        setenv("ZQ_RESOURCE_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZQ_RESOURCE_DIR");
        std::filesystem::remove_all(m_dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // reader opens it. Binary mode keeps the line endings as the test spells them.
    void Write(const char* name, const std::string& text) { std::ofstream(m_dir / name, std::ios::binary) << text; }
    std::filesystem::path m_dir;
};

TEST_F(ScratchResources, DamagedLinesAreSkippedAndTheRestStaysUsable) {
    // Dialog 7 mixes good and bad lines: control x has no numeric id, control 2 a word for its
    // width, and control 3 lacks the style field, while control 4 has styles and just no text.
    // Dialog 8 has zero width and dialog 9 an unknown size word, so both are refused, together
    // with the control inside 8. The byte order mark and the carriage returns must not disturb any
    // of this.
    Write("dialogs.txt",
          "\xEF\xBB\xBF# comment\r\n"
          "dialog 7 100 50 chosen\r\n"
          "  control 1 button 1 2 3 4 - 好  的\r\n"
          "  control x button 1 2 3 4 - bad id\r\n"
          "  control 2 button 1 2 three 4 - bad number\r\n"
          "  control 3 edit 1 2 3 4\r\n"
          "  control 4 edit 1 2 3 4 readonly,multiline\r\n"
          "end\r\n"
          "dialog 8 0 10 given\r\n"
          "  control 1 button 0 0 1 1 - lost\r\n"
          "end\r\n"
          "dialog 9 10 10 sideways\r\n"
          "end\r\n"
          "dialog 7 1 1 given\r\n"
          "end\r\n"
          "dialog 10 20 30 dlu=4x8\r\n"  // not closed: ends with the file
          "  control 5 static 0 0 1 1 -\r\n");
    // Of the four closing lines after item 11, three close B, A and menu 5, and the fourth has
    // nothing left to close. Menu 6 must still be read after it.
    Write("menus.txt",
          "item 1 outside any menu\n"
          "menu 5\n"
          "  popup A\n"
          "    item 10 x\n"
          "    item ten y\n"
          "    popup B\n"
          "      item 11 Sub && more\n"
          "  end\n"
          "  end\n"
          "end\n"
          "end\n"
          "menu 6\n"
          "  popup C\n"
          "    item 12 z\n");  // pop-up and menu left open at the end

    const auto d = FindDialogTemplate(7);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->width, 100);  // the first definition wins
    // Controls 1 and 4 remain. The double space within the first one's text is kept, and the
    // carriage return is not part of it.
    ASSERT_EQ(d->controls.size(), 2u);
    EXPECT_EQ(d->controls[0].text, "好  的");
    EXPECT_EQ(d->controls[1].id, 4);
    EXPECT_TRUE(d->controls[1].HasStyle("multiline"));
    // Styles are matched as whole words, so "multi" is not found in "readonly,multiline".
    EXPECT_FALSE(d->controls[1].HasStyle("multi"));
    EXPECT_EQ(d->controls[1].text, "");
    EXPECT_FALSE(FindDialogTemplate(8).has_value());
    EXPECT_FALSE(FindDialogTemplate(9).has_value());
    const auto open = FindDialogTemplate(10);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(open->dluWidth, 4);
    EXPECT_EQ(open->dluHeight, 8);
    EXPECT_EQ(open->controls.size(), 1u);

    const auto m = FindMenu(5);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->size(), 1u);
    // Item 10 and pop-up B are left; the item numbered "ten" is dropped without ending its pop-up.
    ASSERT_EQ((*m)[0].children.size(), 2u);
    EXPECT_EQ((*m)[0].children[1].text, "B");
    ASSERT_EQ((*m)[0].children[1].children.size(), 1u);
    EXPECT_EQ((*m)[0].children[1].children[0].text, "Sub && more");
    const auto left = FindMenu(6);
    ASSERT_TRUE(left.has_value());
    ASSERT_EQ(left->size(), 1u);
    EXPECT_EQ((*left)[0].children.size(), 1u);
    // The stray item 1 at the top of the file must not create a menu of that number.
    EXPECT_FALSE(FindMenu(1).has_value());
}

TEST_F(ScratchResources, MissingFilesGiveNothing) {
    // Number 133 exists as dialog and as menu in the real folder, so finding neither shows that
    // the empty scratch folder was read and that an absent file counts as no entry.
    EXPECT_FALSE(FindDialogTemplate(133).has_value());
    EXPECT_FALSE(FindMenu(133).has_value());
}

}  // namespace
}  // namespace zq
