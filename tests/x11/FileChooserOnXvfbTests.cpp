// The open panel with no portal on the session bus: zenity's chooser is shown on a real (virtual) X
// display and driven as a person would (Escape), while the loop goes on; the panel answers a cancel.
// With neither a portal nor zenity it answers a cancel at once and says why.
#include <gtest/gtest.h>

#include <filesystem>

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
    bool waitAnswer() { return eventually([&] { return answered; }, 30, [&] { loop.runOnce(0.05); }); }
};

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

TEST_F(ZenityChooser, WithNeitherPortalNorZenityThePanelIsCancelledAtOnce) {
    TempDir emptyPath{"vorn-chooser-path"};
    ScopedEnv path("PATH", emptyPath.path());
    begin();
    ASSERT_TRUE(eventually([&] { return answered; }, 10, [&] { loop.runOnce(0.05); }));
    EXPECT_FALSE(panel->url);
}

}  // namespace
}  // namespace vorn::test
