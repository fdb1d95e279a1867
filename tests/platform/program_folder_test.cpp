/*
 * Checks how the program's folder is chosen, how folders get created, and how the hall's
 * executable path is read from a profile file. The choice runs from ZQ_PROGRAM_FOLDER to a
 * writable executable folder and then to zq/ under XDG_DATA_HOME, so the tests set or clear these
 * variables before they call anything.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/registry.h"
#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CScopedEnv;
using test::CTempFolder;

TEST(ProgramFolder, OverrideWithOrWithoutSlashEndsWithSlash) {
    for (const char* value : {"/opt/zq", "/opt/zq/"}) {
        CScopedEnv env("ZQ_PROGRAM_FOLDER", value);
        EXPECT_EQ(ProgramFolder(), "/opt/zq/");
    }
}

TEST(ProgramFolder, WritableExecutableFolderElseDataHome) {
    CTempFolder dir;
    CScopedEnv env("ZQ_PROGRAM_FOLDER", std::nullopt);
    CScopedEnv data("XDG_DATA_HOME", dir.Path() + "data");
    char exe[4096] = {};
    // readlink writes no terminating zero; the zeroed buffer and the one byte held back supply it.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exeFolder = std::string(exe).substr(0, std::string(exe).rfind('/') + 1);
    EXPECT_EQ(ProgramFolder(), exeFolder);  // the build folder is writable

    EXPECT_EQ(ProgramFolderFrom(dir.Path() + "missing/bin"), dir.Path() + "data/zq/");
    EXPECT_TRUE(FileExists(dir.Path() + "data/zq"));  // created for the per-user folders
}

TEST(FileSystem, CreateFolderMakesOneLevelOnly) {
    CTempFolder dir;
    EXPECT_TRUE(CreateFolder(dir / "a"));
    EXPECT_TRUE(CreateFolder(dir / "a"));  // already there
    // The parent b is missing, which a single-level create does not make up for; CreateFolders
    // below makes both levels.
    EXPECT_FALSE(CreateFolder(dir / "b/c"));
    EXPECT_TRUE(CreateFolders(dir / "b/c/"));
    EXPECT_TRUE(FileExists(dir / "b/c"));
    dir.Write("f", "x");
    EXPECT_FALSE(CreateFolder(dir / "f"));  // a file is not a folder
}

TEST(Registry, GameHallPathFromTheFallbackFile) {
    CTempFolder dir;
    CScopedEnv config("XDG_CONFIG_HOME", dir.Path());
    // The read itself leaves its mark: it creates the file with an empty section when neither
    // exists.
    EXPECT_EQ(ReadGameHallExePath(), "");
    EXPECT_EQ(dir.Read("zq/registry.ini"), "[SOFTWARE\\MARLO\\MARLOGAME\\gamehall]\n");  // key created empty

    dir.Write("zq/registry.ini", "[software\\marlo\\marlogame\\GAMEHALL]\nexepath=/opt/hall/GameHall.exe\n");
    EXPECT_EQ(ReadGameHallExePath(), "/opt/hall/GameHall.exe");
    dir.Write("zq/registry.ini", "[SOFTWARE\\MARLO\\MARLOGAME\\gamehall]\nEXEPATH=\n");
    EXPECT_EQ(ReadGameHallExePath(), "");
}

}  // namespace
}  // namespace zq
