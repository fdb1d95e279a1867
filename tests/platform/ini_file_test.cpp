/*
 * Drives the profile-file functions against real files in a temporary folder that each test makes
 * for itself. A test writes some bytes, calls a function with path, section and key, and compares
 * the value returned or the exact bytes left on disk. No object carries state between calls, so
 * the effect of a write shows through the file alone. Tests about names without a folder set the
 * environment variables first, because the path is resolved from them at the time of the call.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CTempFolder;
using test::CScopedEnv;

// The playsound entry in [Other] stands before the one in [COMMON], so a lookup that ignored
// sections would give 7 instead of 1. The write test spells these lines out again in its expected
// result, so both have to change together.
const char kSample[] =
    "; settings of one user\n"
    "[Other]\n"
    "playsound=7\n"
    "\n"
    "[COMMON]\n"
    "  PlaySound = 1  \n"
    "soundfile=  \"my sound.wav\"  \n"
    "quoted=\"only left\n"
    "; comment=9\n"
    "Empty=\n"
    "Name=a=b\n"
    "Name=second\n"
    "\n"
    "[tail]\n"
    "x=1\n";

TEST(IniFile, ReadsStringsWithProfileSemantics) {
    CTempFolder dir;
    dir.Write("s.ini", kSample);
    const std::string path = dir / "s.ini";
    struct Case { const char* section; const char* key; const char* expected; size_t maxChars; };
    // A maxChars of 0 means no cut. Blanks and quotes are removed before the cut: SoundFile with a
    // limit of 4 gives my s, where cutting first would keep the opening quote as one of the four
    // bytes.
    const Case cases[] = {
        {"common", "PLAYSOUND", "1", 0},              // section and key without regard to case
        {"Common", "SoundFile", "my sound.wav", 0},   // blanks, then one pair of quotes removed
        {"common", "quoted", "\"only left", 0},       // an unpaired quote stays
        {"common", "Name", "a=b", 0},                 // text after the first '='; the first key wins
        {"common", "Empty", "", 0},
        {"common", "; comment", "dflt", 0},           // comment lines hold no keys
        {"common", "missing", "dflt", 0},
        {"nosection", "playsound", "dflt", 0},
        {"common", "SoundFile", "my s", 4},           // cut to maxChars bytes
        {"common", "missing", "df", 2},               // the default is cut as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetProfileString(path, c.section, c.key, "dflt", c.maxChars), c.expected);
    }
    EXPECT_EQ(GetProfileString(dir / "absent.ini", "common", "playsound", "dflt"), "dflt");
}

TEST(IniFile, CutNeverSplitsAGbkCharacter) {
    CTempFolder dir;
    dir.Write("s.ini", "[common]\nSoundFile=a\xC9\xF9\xD2\xF4.wav\n");  // a, two GBK characters, .wav
    // The value is the bytes 61 C9 F9 D2 F4 and then .wav. A limit of 2 would end on the lead byte
    // C9 without its trail byte, so C9 is dropped too; a limit of 3 ends between characters and is
    // used in full.
    EXPECT_EQ(GetProfileString(dir / "s.ini", "common", "SoundFile", "", 2), "a");
    EXPECT_EQ(GetProfileString(dir / "s.ini", "common", "SoundFile", "", 3), "a\xC9\xF9");
    // A GBK trail byte that looks like a letter is not folded.
    dir.Write("k.ini", "[common]\n\xB0\x41=1\n");
    // The bytes 41 and 61 are A and a. Folding byte by byte would make the two keys equal and give
    // 1; the default 5 shows that B0 41 is compared as one character.
    EXPECT_EQ(GetProfileInt(dir / "k.ini", "common", "\xB0\x61", 5), 5);
    EXPECT_EQ(GetProfileInt(dir / "k.ini", "common", "\xB0\x41", 5), 1);
}

// Digits are read up to the first other character, so 12abc gives 12 and 0x1A stops at the x with
// 0. A minus counts as a sign but a plus does not, and text without leading digits gives 0, not
// the default. 4294967295 is 2^32 - 1, the bit pattern of -1 in 32 bits.
TEST(IniFile, ReadsIntegersLikeThePlatform) {
    CTempFolder dir;
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"42", 42},        {"  -17", -17},      {"12abc", 12},  {"abc", 0},
        {"-", 0},          {"0x1A", 0},         {"+5", 0},      {"", 99},  // empty: the default
        {"2147483647", 2147483647},             {"4294967295", -1},        // wraps like the platform
        {"\"8\"", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dir.Write("i.ini", std::string("[common]\nv=") + c.text + "\n");
        EXPECT_EQ(GetProfileInt(dir / "i.ini", "common", "v", 99), c.expected);
    }
    EXPECT_EQ(GetProfileInt(dir / "i.ini", "common", "missing", -1), -1);
    EXPECT_EQ(GetProfileInt(dir / "none.ini", "common", "v", 3), 3);
}

TEST(IniFile, WritesKeepOtherLinesAndLeaveNoTemporaryFile) {
    CTempFolder dir;
    dir.Write("s.ini", kSample);
    const std::string path = dir / "s.ini";
    // The entry with blanks around key and value is rebuilt as PlaySound=-3: the blanks go, and
    // the playsound entry in [Other] must keep its 7.
    EXPECT_TRUE(WriteProfileInt(path, "common", "playsound", -3));           // existing key, its spelling kept
    EXPECT_TRUE(WriteProfileString(path, "Common", "SoundFile", "b.wav"));
    EXPECT_TRUE(WriteProfileInt(path, "COMMON", "ExitMode", 10));            // new key after the last entry
    EXPECT_TRUE(WriteProfileInt(path, "new", "FriendCheckID", 123));         // new section at the end
    EXPECT_EQ(dir.Read("s.ini"),
              "; settings of one user\n"
              "[Other]\n"
              "playsound=7\n"
              "\n"
              "[COMMON]\n"
              "PlaySound=-3\n"
              "soundfile=b.wav\n"
              "quoted=\"only left\n"
              "; comment=9\n"
              "Empty=\n"
              "Name=a=b\n"
              "Name=second\n"
              "ExitMode=10\n"
              "\n"
              "[tail]\n"
              "x=1\n"
              "\n"
              "[new]\n"
              "FriendCheckID=123\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"s.ini"});
    EXPECT_EQ(GetProfileInt(path, "common", "PLAYSOUND", 0), -3);
}

TEST(IniFile, CreatesFileAndKeepsCrLfAndMissingFinalBreak) {
    CTempFolder dir;
    EXPECT_TRUE(WriteProfileInt(dir / "n.ini", "common", "playsound", 1));
    EXPECT_EQ(dir.Read("n.ini"), "[common]\nplaysound=1\n");

    // The file uses CR LF and ends without a break. Adding c has to complete the line b=2 first,
    // or b=2c=3 would stand on one line; the added breaks follow the style already in the file.
    dir.Write("w.ini", "[common]\r\na=1\r\nb=2");
    EXPECT_TRUE(WriteProfileString(dir / "w.ini", "common", "a", "x"));
    EXPECT_TRUE(WriteProfileString(dir / "w.ini", "common", "c", "3"));
    EXPECT_EQ(dir.Read("w.ini"), "[common]\r\na=x\r\nb=2\r\nc=3\r\n");
    EXPECT_TRUE(CreateProfileSection(dir / "w.ini", "Empty"));
    EXPECT_TRUE(CreateProfileSection(dir / "w.ini", "empty"));  // once only
    EXPECT_EQ(dir.Read("w.ini"), "[common]\r\na=x\r\nb=2\r\nc=3\r\n\r\n[Empty]\r\n");
}

TEST(IniFile, RefusesTextsThatWouldBreakTheLineStructure) {
    CTempFolder dir;
    dir.Write("s.ini", "[common]\na=1\n");
    EXPECT_FALSE(WriteProfileString(dir / "s.ini", "common", "a", "x\nplaysound=1"));
    // Since the first = splits a line, this would read back as key k with the value v=1.
    EXPECT_FALSE(WriteProfileString(dir / "s.ini", "common", "k=v", "1"));
    EXPECT_FALSE(WriteProfileString(dir / "s.ini", "com]mon", "a", "1"));
    EXPECT_FALSE(WriteProfileString(dir / "s.ini", "common", "", "1"));
    EXPECT_EQ(dir.Read("s.ini"), "[common]\na=1\n");
    EXPECT_FALSE(WriteProfileString(dir / "nofolder/s.ini", "common", "a", "1"));
}

// A writer that took a failed read for an empty file would replace the user's settings with just
// the new key. Each row puts something at s.ini that is there but unusable, and both write
// functions must fail and leave it in place.
TEST(IniFile, WriteRefusesAFileThatExistsButCannotBeReadOrWritten) {
    struct Case {
        const char* name;
        void (*make)(const CTempFolder& dir);  // leaves "s.ini" in the unreadable or unwritable state
        bool needsUnprivileged;                // root may read and write any file whatever its mode
        mode_t kind;                           // what stays in the file's place
    };
    const Case cases[] = {
        {"a folder in the file's place", [](const CTempFolder& d) { ::mkdir((d / "s.ini").c_str(), 0755); }, false,
         S_IFDIR},
        // Reading it fails with EIO, as a failing disk does.
        {"a link to a file whose read fails",
         [](const CTempFolder& d) { ASSERT_EQ(::symlink("/proc/self/mem", (d / "s.ini").c_str()), 0); }, false,
         S_IFLNK},
        {"a link that loops", [](const CTempFolder& d) { ASSERT_EQ(::symlink("s.ini", (d / "s.ini").c_str()), 0); },
         false, S_IFLNK},
        {"mode 0000",
         [](const CTempFolder& d) {
             d.Write("s.ini", "[common]\nplaysound=1\n");
             ::chmod((d / "s.ini").c_str(), 0);
         },
         true, S_IFREG},
        {"mode 0444",
         [](const CTempFolder& d) {
             // Renaming another file over this one would need write permission on the folder, not
             // on the file, so the refusal has to come from the file's own mode.
             d.Write("s.ini", "[common]\nplaysound=1\n");
             ::chmod((d / "s.ini").c_str(), 0444);
         },
         true, S_IFREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder one;
        c.make(one);
        // A failed ASSERT inside a make function leaves just that function, so the failure has to
        // be asked for here before the row goes on.
        if (HasFatalFailure()) return;
        const std::string path = one / "s.ini";
        if (c.needsUnprivileged && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": not reproducible as root\n";
            continue;
        }
        EXPECT_FALSE(WriteProfileInt(path, "common", "ExitMode", 1));
        EXPECT_FALSE(CreateProfileSection(path, "other"));
        EXPECT_EQ(one.Names(), std::vector<std::string>{"s.ini"}) << "nothing replaced, no temporary left";
        struct stat st;
        // lstat looks at the link itself; stat would follow it and fail on the link that loops.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.kind);
        if (c.kind == S_IFREG) {
            ::chmod(path.c_str(), 0644);
            EXPECT_EQ(one.Read("s.ini"), "[common]\nplaysound=1\n");
        }
    }
    // Reading such a file still gives the defaults.
    CTempFolder d;
    ::mkdir((d / "s.ini").c_str(), 0755);
    EXPECT_EQ(GetProfileInt(d / "s.ini", "common", "playsound", 7), 7);
}

TEST(IniFile, WriteThroughALinkRewritesItsTarget) {
    CTempFolder dir;
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    dir.Write("real/s.ini", "[common]\nplaysound=1\n");
    ASSERT_EQ(::symlink("real/s.ini", (dir / "s.ini").c_str()), 0);  // relative to the link's folder
    ASSERT_EQ(::symlink((dir / "s.ini").c_str(), (dir / "chain.ini").c_str()), 0);
    EXPECT_TRUE(WriteProfileInt(dir / "s.ini", "common", "ExitMode", 2));
    EXPECT_TRUE(WriteProfileInt(dir / "chain.ini", "common", "HotKeySend", 1));
    EXPECT_EQ(dir.Read("real/s.ini"), "[common]\nplaysound=1\nExitMode=2\nHotKeySend=1\n");
    struct stat st;
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target with its old contents.
    ASSERT_EQ(::lstat((dir / "s.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"chain.ini", "real", "s.ini"}));
    EXPECT_EQ(dir.Names("real"), std::vector<std::string>{"s.ini"});

    // A link whose target does not exist yet: the target is created.
    ASSERT_EQ(::symlink("real/new.ini", (dir / "new.ini").c_str()), 0);
    EXPECT_TRUE(WriteProfileInt(dir / "new.ini", "common", "playsound", 1));
    EXPECT_EQ(dir.Read("real/new.ini"), "[common]\nplaysound=1\n");
    ASSERT_EQ(::lstat((dir / "new.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(IniFile, BareNameLivesInTheFallbackFolder) {
    CTempFolder dir;
    CScopedEnv config("XDG_CONFIG_HOME", dir.Path() + "cfg");
    EXPECT_EQ(ResolveProfilePath("common"), dir.Path() + "cfg/zq/common");
    EXPECT_EQ(GetProfileInt("common", "common", "playsound", 0), 0);
    EXPECT_TRUE(WriteProfileInt("common", "common", "ExitMode", 1));  // creates cfg/zq/ on the way
    EXPECT_EQ(dir.Read("cfg/zq/common"), "[common]\nExitMode=1\n");
    EXPECT_EQ(GetProfileInt("common", "Common", "exitmode", 0), 1);
}

TEST(IniFile, FallbackFolderDefaultsToHomeConfig) {
    CTempFolder dir;
    CScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    CScopedEnv home("HOME", dir.Path() + "home");
    EXPECT_EQ(ResolveProfilePath("registry.ini"), dir.Path() + "home/.config/zq/registry.ini");
    EXPECT_EQ(ResolveProfilePath("/abs/setting.ini"), "/abs/setting.ini");
}

}  // namespace
}  // namespace zq
