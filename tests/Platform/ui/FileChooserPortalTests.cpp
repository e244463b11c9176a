// The open panel through the desktop portal (a stub owner of the portal's name on a private bus): the
// request carries the title, the button, the kind of choice, the start folder and the accessory
// choice; the portal's Response (uris and the choice) is the panel's answer, and a cancel is a cancel.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/OpenPanel.h"
#include "tests/support/PortalChooserStub.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

struct PortalChooser : ::testing::Test {
    RunLoop loop;
    TempDir dir{"vorn-portal"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    PortalChooserStub portal{bus.address()};

    PortalChooser() {
        RunLoop::setMain(&loop);
        OpenPanelResponder::reset();
    }
    ~PortalChooser() override {
        loop.drain();
        RunLoop::setMain(nullptr);
    }
    std::shared_ptr<OpenPanel> folderPanel() {
        auto panel = std::make_shared<OpenPanel>();
        panel->message = "Choose the folder for a new session";
        panel->directory = "/srv/projects";
        panel->popUpItems = {"Start Claude", "Start Codex", "Open a shell"};
        panel->popUpSelection = 0;
        panel->prompt = "Start Claude here";
        OpenPanel* shown = panel.get();
        panel->onPopUpChange = [shown](int i) { shown->prompt = shown->popUpItems[size_t(i)] + " here"; };
        return panel;
    }
    bool answer(OpenPanel& panel) {
        bool answered = false;
        panel.begin([&](OpenPanel&) { answered = true; });
        EXPECT_FALSE(answered);
        return eventually([&] { return answered; }, 15, [&] { loop.runOnce(0.05); });
    }
};

TEST_F(PortalChooser, ThePortalsAnswerIsThePanels) {
    ASSERT_TRUE(portal.owned());
    const std::string chosen = dir / "my project";
    portal.answer(0, {chosen});
    auto panel = folderPanel();
    ASSERT_TRUE(answer(*panel));
    EXPECT_EQ(panel->url, chosen);
    EXPECT_EQ(panel->popUpSelection, 2) << "the portal's choice is the pop-up's";
    EXPECT_EQ(panel->prompt, "Open a shell here");
    ASSERT_EQ(portal.calls().size(), 1u);
    const std::string asked = portal.calls()[0].arguments;
    for (const char* part : {"'', 'Choose the folder for a new session'", "'accept_label': <'Start Claude here'>",
                             "'directory': <true>", "'multiple': <false>", "'current_folder': <b'/srv/projects'>",
                             "'choices': <[('choice', '', [('0', 'Start Claude'), ('1', 'Start Codex'), ('2', 'Open a shell')], '0')]>"})
        EXPECT_NE(asked.find(part), std::string::npos) << part << " in " << asked;
}

TEST_F(PortalChooser, ACancelInThePortalIsACancel) {
    ASSERT_TRUE(portal.owned());
    portal.answer(1, {dir / "never"});
    auto panel = folderPanel();
    ASSERT_TRUE(answer(*panel));
    EXPECT_FALSE(panel->url);
    EXPECT_EQ(panel->popUpSelection, 0);
}

}  // namespace
}  // namespace vorn::test
