// cmake --install into a temporary prefix: the programs, the resources under share/zq, the desktop entry and
// the icons land where desktops look, and the installed zq reads its own prefix's resources (a template
// changed in the installed copy changes the installed client's window).
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "support/server_process.h"
#include "support/temp_folder.h"
#include "tests/e2e/qt/x11/gui_process.h"
#include "tests/e2e/qt/x11/x_session.h"

namespace zq::gui {
namespace {

using test::CTempFolder;
using test::e2e::CServerProcess;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so its absence shows up in the checks on the
// text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder passes access() with X_OK when it may be entered, so the regular-file test is what
// rules folders out.
bool Executable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0 && fs::is_regular_file(path); }

TEST(ZqInstall, PutsEverythingUnderThePrefixAndTheInstalledClientReadsIt) {
    const char* build = std::getenv("ZQ_BINARY_DIR");
    if (!build || BuiltProgram("frontends/qt/zq").empty() || BuiltProgram("tools/hall/zq-hall").empty())
        GTEST_SKIP() << "build zq and zq-hall first";
    CTempFolder prefix;
    CGuiProcess install(ZQ_CMAKE_COMMAND, {"--install", build, "--prefix", prefix.Path()});
    ASSERT_EQ(install.WaitExit(Clock::now() + std::chrono::minutes(3)), 0) << install.Output();

    const fs::path root = prefix.Path();
    for (const char* program : {"zq", "zq-text", "zq-server", "zq-hall"})
        EXPECT_TRUE(Executable(root / "bin" / program)) << program;
    const fs::path resources = root / "share/zq/resources";
    for (const char* file : {"manifest.tsv", "dialogs.txt", "menus.txt", "face.xml", "face.gif", "ZQ.ini"})
        EXPECT_TRUE(fs::is_regular_file(resources / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(resources / "bitmaps/167.png"));
    EXPECT_TRUE(fs::is_regular_file(resources / "icons/248.png"));

    const std::string entry = ReadFile(root / "share/applications/zq.desktop");
    for (const char* line : {"[Desktop Entry]", "\nType=Application\n", "\nExec=zq\n", "\nIcon=zq\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    for (const int size : {16, 32}) {
        const std::string side = std::to_string(size);
        const QImage icon(QString::fromStdString((root / "share/icons/hicolor" / (side + "x" + side) / "apps/zq.png").string()));
        EXPECT_EQ(icon.size(), QSize(size, size)) << side;
    }

    // The installed copy of the main window's template gets another width; the client must show it.
    const fs::path dialogs = resources / "dialogs.txt";
    const std::string original = ReadFile(dialogs);
    const std::regex mainTemplate("\ndialog 102 [0-9]+ ");
    ASSERT_TRUE(std::regex_search(original, mainTemplate));
    std::ofstream(dialogs, std::ios::binary | std::ios::trunc) << std::regex_replace(original, mainTemplate, "\ndialog 102 240 ");

    CServerProcess server;
    const int32_t id = server.AddUser("installed", "pw-install", "装好了");
    ASSERT_NE(id, 0) << server.LastToolErrors();
    ASSERT_TRUE(server.Start()) << server.Diagnostics();
    CXvfb xvfb;
    ASSERT_TRUE(xvfb.Start()) << xvfb.Error();
    CXClient x(xvfb.Name());
    CTempFolder program, runtime, home;
    const std::string http = "http://127.0.0.1:" + std::to_string(server.HttpPort());
    program.Write("ZQ.ini", "[common]\nSrvConfigXml=" + http + "/zqconfig\n");
    CGuiProcess hall(BuiltProgram("tools/hall/zq-hall"),
                     {"--server", http, "--account", "installed", "--password", "pw-install", "--client",
                      (root / "bin/zq").string()},
                     {{"ZQ_PROGRAM_FOLDER", program.Path()},
                      {"ZQ_RUNTIME_DIR", runtime.Path()},
                      {"XDG_RUNTIME_DIR", runtime.Path()},
                      {"XDG_CONFIG_HOME", home / "config"},
                      {"XDG_DATA_HOME", home / "data"},
                      {"ZQ_RESOURCE_DIR", ""},
                      {"DISPLAY", xvfb.Name()},
                      {"QT_QPA_PLATFORM", "xcb"},
                      {"ZQ_TRACE", "1"}});
    ASSERT_TRUE(hall.WaitFor([](const std::string& l) { return l == "link up"; })) << hall.Output();
    ASSERT_TRUE(hall.Write("show"));
    const auto window = x.WaitWindow(CXClient::ViewableTitled("蓝鸽"));
    ASSERT_TRUE(window) << hall.Output();
    EXPECT_EQ(window->rect.width(), 240);
}

}  // namespace
}  // namespace zq::gui
