#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSystemTrayIcon>
#include <QThread>
#include <filesystem>

#include "platform/instance_lock.h"
#include "support/temp_folder.h"
#include "frontends/qt/shell/qt_shell_port.h"
#include "frontends/qt/shell/qt_sound_port.h"
#include "frontends/qt/shell/qt_tray_port.h"
#include "ui/shell/system_tray.h"

namespace zq {
namespace {

bool WaitForFile(const std::string& path, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (std::filesystem::exists(path)) return true;
        QThread::msleep(20);
    }
    return std::filesystem::exists(path);
}

TEST(QtShellPort, ProgramsStartAsTheyAreWithoutAShell) {
    test::CTempFolder folder;
    // A program whose path has a space in it: started as one program, no word splitting.
    const std::string program = folder / "the hall.sh";
    folder.Write("the hall.sh", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    CQtShellPort shell;
    shell.StartProgram(program);
    EXPECT_TRUE(WaitForFile(folder / "started", 5000));
    // A value with shell syntax is a program name that does not exist, not a command line: nothing starts
    // (the start fails before it returns, so no child is left that could still run it).
    EXPECT_FALSE(CQtShellPort::Start(program + "; touch " + (folder / "injected")));
    EXPECT_FALSE(CQtShellPort::Start("$(touch " + (folder / "injected") + ")"));
    EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
}

TEST(QtSoundPort, AMissingFileBeeps) {
    test::CTempFolder folder;
    CQtSoundPort sound;
    sound.Play(folder / "missing.wav");
    sound.Play("");
    sound.Play(folder.Path());  // a folder is no sound either
    EXPECT_EQ(sound.Beeps(), 3);
}

// The offscreen platform, like a bare X server, has no notification area: the tray stays disabled and
// nothing shows, whatever the core asks.
TEST(QtTrayPort, WithoutANotificationAreaTheTrayStaysDisabled) {
    CQtTrayPort port;
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this platform has a notification area";
    EXPECT_FALSE(port.Add(136, TrayIcon::Resource(248), "tip"));
    EXPECT_FALSE(port.ShowIcon(TrayIcon::Resource(248)));
    EXPECT_EQ(port.Icon(), nullptr);
    // The pictures it would show exist: icons by number, faces cut from the small face strip.
    EXPECT_FALSE(CQtTrayPort::IconFor(TrayIcon::Resource(248)).isNull());
    EXPECT_FALSE(CQtTrayPort::IconFor(TrayIcon::Face(3)).isNull());
    EXPECT_TRUE(CQtTrayPort::IconFor(TrayIcon::Face(151)).isNull());
    EXPECT_TRUE(CQtTrayPort::IconFor(TrayIcon::Resource(9999)).isNull());
}

TEST(InstanceLock, ASecondClientOfTheSameUserIsRefused) {
    test::CTempFolder runtime;
    test::CScopedEnv dir{"ZQ_RUNTIME_DIR", runtime.Path()};
    std::string error;
    CInstanceLock first, second;
    ASSERT_EQ(first.Acquire("ZQ", error), CInstanceLock::Result::kAcquired) << error;
    EXPECT_EQ(second.Acquire("ZQ", error), CInstanceLock::Result::kHeldElsewhere);
    first.Release();  // as when the first client ends, however it ends
    EXPECT_EQ(second.Acquire("ZQ", error), CInstanceLock::Result::kAcquired);
    // Another runtime folder (another user, or a test's own client) has its own lock.
    test::CTempFolder other;
    test::CScopedEnv otherDir{"ZQ_RUNTIME_DIR", other.Path()};
    CInstanceLock third;
    EXPECT_EQ(third.Acquire("ZQ", error), CInstanceLock::Result::kAcquired);
}

}  // namespace
}  // namespace zq
