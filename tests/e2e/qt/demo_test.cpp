// The main job: scripts/demo without a display runs everything on its own Xvfb, saves its screenshots, says
// where they are, and ends.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "support/temp_folder.h"
#include "tests/e2e/qt/x11/gui_process.h"

namespace zq::gui {
namespace {

using test::CTempFolder;

TEST(ZqDemo, WithoutADisplaySavesTheBuddyListTrayMenuAndChatScreenshots) {
    const char* source = std::getenv("ZQ_SOURCE_DIR");
    const char* build = std::getenv("ZQ_BINARY_DIR");
    if (!source || !build || BuiltProgram("frontends/qt/zq").empty() || BuiltProgram("tests/zq-xdriver").empty() ||
        BuiltProgram("tools/demo-friend/zq-demo-friend").empty())
        GTEST_SKIP() << "build zq, zq-xdriver and zq-demo-friend first";
    CTempFolder folder;
    const std::string demo = folder / "demo";
    CGuiProcess run("/bin/bash", {std::string(source) + "/scripts/demo"},
                    {{"ZQ_BUILD_DIR", build}, {"ZQ_DEMO_DIR", demo}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(run.WaitExit(Clock::now() + std::chrono::minutes(2)), 0) << run.Output();
    EXPECT_TRUE(run.WaitFor([&](const std::string& l) { return Contains(l, demo + "/screenshots/buddy-list.png"); },
                            std::chrono::seconds(5)))
        << run.Output();
    for (const char* name : {"buddy-list.png", "tray-menu.png", "chat.png", "screen.png"}) {
        const QImage shot(QString::fromStdString(demo + "/screenshots/" + name));
        EXPECT_FALSE(shot.isNull()) << name << "\n" << run.Output();
    }
    // The buddy list picture is the main window, 192 pixels wide by its template.
    EXPECT_EQ(QImage(QString::fromStdString(demo + "/screenshots/buddy-list.png")).width(), 192);
}

}  // namespace
}  // namespace zq::gui
