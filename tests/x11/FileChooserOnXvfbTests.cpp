// The open panel with no portal on the session bus: zenity's chooser is shown on a real (virtual) X
// display and driven as a person would, while the loop goes on: a path typed into its location field
// comes back as the panel's answer, and Escape answers a cancel. With neither a portal nor zenity it
// answers a cancel at once and says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/OpenPanel.h"
#include "e2e/ProgramRun.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"
#include "x11/XvfbServer.h"

namespace vorn::test {
namespace {

struct ZenityChooser : ::testing::Test {
    RunLoop loop;
    XvfbServer xvfb;
    TempDir dir{"vorn-chooser"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    ScopedEnv display{"DISPLAY", xvfb.display()};
    std::shared_ptr<OpenPanel> panel = std::make_shared<OpenPanel>();
    bool answered = false;
    int loopTurns = 0;

    ZenityChooser() {
        RunLoop::setMain(&loop);
        OpenPanelResponder::reset();
        panel->message = "Attach pictures or videos";
        panel->prompt = "Attach";
        panel->canChooseFiles = true;
        panel->canChooseDirectories = false;
    }
    ~ZenityChooser() override {
        loop.drain();
        RunLoop::setMain(nullptr);
    }
    void begin() {
        ASSERT_TRUE(xvfb.ok());
        ASSERT_TRUE(bus.started());
        panel->begin([this](OpenPanel&) { answered = true; });
        EXPECT_FALSE(answered) << "the chooser does not hold the caller";
    }
    // xdotool on the test's display.
    ProgramResult xdotool(const std::vector<std::string>& args) {
        return run_program("/usr/bin/xdotool", args, {"DISPLAY=" + xvfb.display()});
    }
    // The chooser's window, once zenity shows it (the loop turning meanwhile).
    std::string chooserWindow() {
        std::string id;
        eventually([&] {
            id = xdotool({"search", "--onlyvisible", "--name", "Attach pictures or videos"}).out;
            return !id.empty();
        }, 30, [&] { loop.runOnce(0.05), ++loopTurns; });
        return id.substr(0, id.find('\n'));
    }
    bool waitAnswer() { return eventually([&] { return answered; }, 30, [&] { loop.runOnce(0.05), ++loopTurns; }); }
};

// The user's main path: the location field (ctrl+L), a path typed into it, Return.
TEST_F(ZenityChooser, ATypedPathIsTheAnswer) {
    const std::string chosen = dir / "holiday.png";
    std::ofstream(chosen) << "picture";
    begin();
    const std::string window = chooserWindow();
    ASSERT_FALSE(window.empty()) << "zenity showed no chooser";
    EXPECT_GT(loopTurns, 0) << "the loop went on while the chooser was up";
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}).code, 0);
    ASSERT_EQ(xdotool({"key", "ctrl+l"}).code, 0);
    ASSERT_EQ(xdotool({"type", "--delay", "40", chosen}).code, 0);
    // GTK's location entry takes a Return that comes at once after the typing for its completion of
    // the last letters (as a person's quick Return may be): the Return is given again, a few seconds
    // apart, until the chooser answers, within the one deadline.
    loopTurns = 0;
    ASSERT_TRUE(eventually([&] {
        if (answered) return true;
        EXPECT_EQ(xdotool({"key", "Return"}).code, 0);
        return eventually([&] { return answered; }, 3, [&] { loop.runOnce(0.05), ++loopTurns; });
    }, 30));
    EXPECT_GT(loopTurns, 0) << "the loop went on while the chooser was up";
    ASSERT_TRUE(panel->url);
    EXPECT_EQ(*panel->url, chosen);
    EXPECT_EQ(panel->urls, std::vector<std::string>{chosen});
}

TEST_F(ZenityChooser, EscapeCancels) {
    begin();
    const std::string window = chooserWindow();
    ASSERT_FALSE(window.empty()) << "zenity showed no chooser";
    EXPECT_GT(loopTurns, 0) << "the loop went on while the chooser was up";
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}).code, 0);
    ASSERT_EQ(xdotool({"key", "Escape"}).code, 0);
    ASSERT_TRUE(waitAnswer());
    EXPECT_FALSE(panel->url);
    EXPECT_TRUE(panel->urls.empty());
}

// No chooser to show: the panel is cancelled at once, and its problem says what is missing for the
// caller to show where the person asked.
TEST_F(ZenityChooser, WithNoChooserToShowThePanelIsCancelledAtOnceAndSaysWhy) {
    TempDir programs{"vorn-chooser-path"};
    const std::string fakeZenity = programs / "zenity";
    std::ofstream(fakeZenity) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(fakeZenity, std::filesystem::perms::owner_all);
    TempDir empty{"vorn-chooser-empty"};
    struct Case {
        const char* what;
        std::string path;
        std::optional<std::string> display;
        std::string problem;
    };
    const Case cases[] = {
        {"neither a portal nor zenity", empty.path(), xvfb.display(),
         "No file chooser: install a desktop portal (xdg-desktop-portal-gtk) or zenity"},
        {"zenity but no display to show it on", programs.path(), std::nullopt,
         "No file chooser: there is no desktop session to show one on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv path("PATH", c.path);
        ScopedEnv shown("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        ScopedEnv open("VORN_OPEN_URLS", std::nullopt);
        answered = false;
        panel->problem = "left from before";
        begin();
        ASSERT_TRUE(eventually([&] { return answered; }, 10, [&] { loop.runOnce(0.05); }));
        EXPECT_FALSE(panel->url);
        EXPECT_EQ(panel->problem, c.problem);
    }
}

}  // namespace
}  // namespace vorn::test
