// Vorn installed under a prefix of its own, as a person installs it to choose it at login:
// scripts/install puts the programs, their resources and the login screen's session entry there, and
// the installed vorn runs the real desk drawing with the faces it finds beside its own folder.
#include <fstream>
#include <sstream>

#include "e2e/ProgramRun.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

class X11Install : public VornOnXvfb {};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(X11Install, TheInstalledVornRunsTheRealDeskWithItsOwnResourcesAndALoginEntry) {
    TempDir prefix("vorn-prefix");
    ProgramResult installed = run_program("/bin/bash", {std::string(VORN_SOURCE_DIR) + "/scripts/install", "--built", prefix.path()},
                                          {"VORN_BUILD_DIR=" + std::string(VORN_BINARY_DIR)});
    ASSERT_EQ(installed.code, 0) << installed.out << installed.err;
    const std::string vorn = prefix.path() + "/bin/vorn";
    for (const std::string& file : {vorn, prefix.path() + "/bin/vorn-zire", prefix.path() + "/Helpers/vorn",
                                   prefix.path() + "/Resources/Viewer/index.html", prefix.path() + "/Resources/Fonts/Antonio[wght].ttf"})
        EXPECT_TRUE(Paths::exists(file)) << file << " is not installed\n" << installed.out;
    const std::string entry = fileText(prefix.path() + "/share/xsessions/vorn.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + vorn + " --desk x11\n"), std::string::npos) << entry;

    // The installed program, started as the session entry starts it, manages the display.
    vorn_ = std::make_unique<XProcess>(std::vector<std::string>{vorn, "--desk", "x11"}, server_->environment());
    ASSERT_TRUE(within(30, [&] { return Paths::exists(home() + "/Library/Application Support/Vorn/desk.sock"); })) << log();
    ASSERT_EQ(ask({{"cmd", "state"}})["backend"], "x11");
    // Its chrome is drawn with the faces installed beside it, not the checkout's.
    if (Paths::isDirectory(prefix.path() + "/Resources/Fonts/Project")) {
        std::string maps;
        EXPECT_TRUE(within(30, [&] {
            maps = fileText("/proc/" + std::to_string(vorn_->pid()) + "/maps");
            return maps.find(prefix.path() + "/Resources/Fonts/Project/") != std::string::npos;
        })) << "no face from the install is in use";
        EXPECT_EQ(maps.find(std::string(VORN_SOURCE_DIR) + "/fonts/"), std::string::npos) << "a face from the checkout is in use";
    }
    vorn_->signal(SIGTERM);
    EXPECT_TRUE(within(20, [&] { return !vorn_->running(); })) << log();
}

}  // namespace
}  // namespace vorn::test
