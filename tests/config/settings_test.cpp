#include "config/settings_file.h"

#include <gtest/gtest.h>

#include "config/user_paths.h"
#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CScopedEnv;
using test::CTempFolder;

// A program folder and a fallback folder of the test's own.
struct Folders {
    CTempFolder dir;
    CScopedEnv program{"ZQ_PROGRAM_FOLDER", dir.Path() + "prog"};
    CScopedEnv config{"XDG_CONFIG_HOME", dir.Path() + "cfg"};
    Folders() { CreateFolder(dir / "prog"); }
};

TEST(UserPaths, CommonForUserZeroWithoutCreatingFolders) {
    Folders f;
    EXPECT_EQ(SettingPath(0), "common");
    EXPECT_EQ(HistoryPath(0, 7), "common");
    EXPECT_EQ(FriendListPath(0), "common");
    EXPECT_EQ(EnemyListPath(0), "common");
    EXPECT_TRUE(f.dir.Names("prog").empty());
}

TEST(UserPaths, UserFolderAndHistoryFolderAreCreated) {
    Folders f;
    const std::string prog = f.dir.Path() + "prog/";
    EXPECT_EQ(SettingPath(42), prog + "42/setting.ini");
    EXPECT_EQ(FriendListPath(42), prog + "42/friend.txt");
    EXPECT_EQ(EnemyListPath(-5), prog + "-5/enemy.txt");
    EXPECT_EQ(HistoryPath(42, 1007), prog + "42/history/42_1007.txt");
    EXPECT_TRUE(FileExists(prog + "42/history"));
    EXPECT_TRUE(FileExists(prog + "-5"));
}

TEST(ReadSettings, BeforeTheHandOverReadsTheCommonFileOrDefaults) {
    Folders f;
    Settings s;
    s.m_playSound = 9;
    ReadSettings(s, 0);
    EXPECT_EQ(s.m_playSound, 0);
    EXPECT_EQ(s.m_soundFile, "FriendOnline.wav");
    EXPECT_EQ(s.m_exitMode, 0);
    EXPECT_EQ(s.m_srvConfigXml, kDefaultSrvConfigXml);

    CreateFolders(f.dir / "cfg/zq");
    f.dir.Write("cfg/zq/common", "[common]\nExitMode=1\n");  // e.g. written when the hall closed first
    ReadSettings(s, 0);
    EXPECT_EQ(s.m_exitMode, 1);
}

TEST(ReadSettings, ReadsTheUserFileWithoutRegardToCase) {
    Folders f;
    CreateFolder(f.dir / "prog/42");
    f.dir.Write("prog/42/setting.ini",
                "[Common]\nplaysound=1\nsoundfile=ding.wav\nHotKeyShowMsg=1\nhotkeysend=1\nExitMode=10\n"
                "HotKeyShowMsgmodifier=6\nHotKeyShowMsgvirtualcode=88\n");
    f.dir.Write("prog/ZQ.ini", "[common]\nSrvConfigXml=http://cfg.example/" + std::string(250, 'p') + "\n");
    Settings s;
    ReadSettings(s, 42);
    EXPECT_EQ(s.m_playSound, 1);
    EXPECT_EQ(s.m_soundFile, "ding.wav");
    EXPECT_EQ(s.m_hotKeyShowMsg, 1);
    EXPECT_EQ(s.m_hotKeySend, 1);
    EXPECT_EQ(s.m_exitMode, 10);
    EXPECT_EQ(s.m_hotKeyShowMsgModifier, 6);
    EXPECT_EQ(s.m_hotKeyShowMsgVirtualCode, 88);
    EXPECT_EQ(s.m_srvConfigXml.size(), kSettingTextMax);

    // Another user without a file: everything back to the defaults.
    ReadSettings(s, 43);
    EXPECT_EQ(s.m_playSound, 0);
    EXPECT_EQ(s.m_soundFile, "FriendOnline.wav");
    EXPECT_EQ(s.m_hotKeyShowMsgVirtualCode, 0);
}

TEST(ReadSettings, ListVersionsDefaultToMinusOneAndRoundTrip) {
    Folders f;
    EXPECT_EQ(ReadFriendCheckID(42), -1);
    EXPECT_EQ(ReadEnemyCheckID(42), -1);
    EXPECT_TRUE(WriteFriendCheckID(42, 17));
    EXPECT_TRUE(WriteEnemyCheckID(42, -2));
    EXPECT_EQ(ReadFriendCheckID(42), 17);
    EXPECT_EQ(ReadEnemyCheckID(42), -2);
    EXPECT_EQ(f.dir.Read("prog/42/setting.ini"), "[common]\nFriendCheckID=17\nEnemyCheckID=-2\n");
}

}  // namespace
}  // namespace zq
