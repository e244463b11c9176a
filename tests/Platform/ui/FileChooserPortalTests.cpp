// The open panel through the desktop portal (a stub owner of the portal's name on a private bus): the
// request carries the title, the button, the kind of choice, the start folder and the accessory
// choice; the portal's Response (uris and the choice) is the panel's answer, and a cancel is a cancel.
#include <gtest/gtest.h>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/OpenPanel.h"
#include "tests/support/BusStub.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

const char* portalInterface = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile">
    <arg type="s" name="parent_window" direction="in"/><arg type="s" name="title" direction="in"/>
    <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
  </method>
</interface></node>)";

struct PortalChooser : ::testing::Test {
    RunLoop loop;
    TempDir dir{"vorn-portal"};
    PrivateSessionBus bus{dir.path()};
    ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
    // What the stub portal answers: the response code and the path chosen.
    uint32_t response = 0;
    std::string chosen;
    std::unique_ptr<BusStub> portal;

    PortalChooser() {
        RunLoop::setMain(&loop);
        OpenPanelResponder::reset();
        portal = std::make_unique<BusStub>(
            bus.address(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", portalInterface,
            [this](const BusStub::Call& call, GVariant* parameters) -> GVariant* {
                GVariant* options = g_variant_get_child_value(parameters, 2);
                const char* token = "";
                g_variant_lookup(options, "handle_token", "&s", &token);
                std::string sender = call.sender.substr(1);
                for (char& c : sender)
                    if (c == '.') c = '_';
                const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
                g_variant_unref(options);
                GVariantBuilder results;
                g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
                const std::string uri = "file://" + chosen;
                const char* uris[] = {uri.c_str(), nullptr};
                g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
                g_variant_builder_add(&results, "{sv}", "choices", g_variant_new_parsed("[('choice', '2')]"));
                portal->emit(handle, "org.freedesktop.portal.Request", "Response",
                             g_variant_new("(ua{sv})", response, &results));
                return g_variant_new("(o)", handle.c_str());
            });
    }
    ~PortalChooser() override {
        portal.reset();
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
    ASSERT_TRUE(portal->owned());
    chosen = dir / "my project";
    auto panel = folderPanel();
    ASSERT_TRUE(answer(*panel));
    EXPECT_EQ(panel->url, chosen);
    EXPECT_EQ(panel->popUpSelection, 2) << "the portal's choice is the pop-up's";
    EXPECT_EQ(panel->prompt, "Open a shell here");
    ASSERT_EQ(portal->calls().size(), 1u);
    const std::string asked = portal->calls()[0].arguments;
    for (const char* part : {"'', 'Choose the folder for a new session'", "'accept_label': <'Start Claude here'>",
                             "'directory': <true>", "'multiple': <false>", "'current_folder': <b'/srv/projects'>",
                             "'choices': <[('choice', '', [('0', 'Start Claude'), ('1', 'Start Codex'), ('2', 'Open a shell')], '0')]>"})
        EXPECT_NE(asked.find(part), std::string::npos) << part << " in " << asked;
}

TEST_F(PortalChooser, ACancelInThePortalIsACancel) {
    ASSERT_TRUE(portal->owned());
    response = 1;
    chosen = dir / "never";
    auto panel = folderPanel();
    ASSERT_TRUE(answer(*panel));
    EXPECT_FALSE(panel->url);
    EXPECT_EQ(panel->popUpSelection, 0);
}

}  // namespace
}  // namespace vorn::test
