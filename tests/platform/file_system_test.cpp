/*
 * Runs one atomic save in a folder seeded with leftover temporaries and checks which files survive
 * it, so what it pins is the temporary's name: the target's name, .tmp, a pid, an underscore and a
 * number.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/temp_folder.h"

namespace zq {
namespace {

using test::CTempFolder;

// The pid of a process that has ended (and been reaped): nothing runs under it now.
pid_t EndedPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    // Until waitpid has reaped it, the ended child is a zombie whose pid still counts as existing.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(FileSystem, SaveRemovesTemporariesThatAKilledSaveLeftOfTheSameTarget) {
    CTempFolder dir;
    const std::string dead = std::to_string(EndedPid());
    const std::string living = std::to_string(::getppid());
    dir.Write("settings.ini", "old");
    dir.Write("settings.ini.tmp" + dead + "_0", "half a save");
    dir.Write("settings.ini.tmp" + dead + "_17", "another");
    dir.Write("settings.ini.tmp" + living + "_3", "a save still running");  // its process lives
    dir.Write("other.ini.tmp" + dead + "_0", "not this target's");
    dir.Write("settings.ini.tmp" + dead + "_x", "not a temporary's name");

    ASSERT_TRUE(WriteFileAtomically(dir / "settings.ini", "new"));
    EXPECT_EQ(dir.Read("settings.ini"), "new");
    const std::vector<std::string> expected = {"other.ini.tmp" + dead + "_0", "settings.ini",
                                               "settings.ini.tmp" + dead + "_x", "settings.ini.tmp" + living + "_3"};
    // The order of the last two names depends on the pids' digits, so it has to be worked out at
    // run time.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(dir.Names(), sorted);
}

}  // namespace
}  // namespace zq
