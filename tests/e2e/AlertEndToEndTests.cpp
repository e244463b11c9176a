// Prompts on the running desk: an alert shown by a menu action waits for its answer while the program
// keeps running; the driver's choice that showed it is answered at once, the driver lists the alert,
// types into its field (an emoji shows in colour there) and presses a button, and the action goes on
// with what was typed (or with nothing, when cancelled).
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "tests/e2e/DriverReadings.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct AlertEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-alert"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    // Answers of menu choices that show an alert; declared before the program, so that they end (the
    // program stopped, their connections closed) before they are destroyed.
    std::future<json> chosen;
    RunningVorn vorn{home.path()};

    bool started() {
        return test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; }, 30);
    }
    // Chooses a status-menu entry whose action shows an alert; the choice is answered at once, without
    // waiting for the alert's answer (a request that did not would stay unanswered and fail below).
    void chooseWaiting(const std::vector<std::string>& path) {
        chosen = std::async(std::launch::async, [this, path] { return vorn.ask({{"cmd", "menu"}, {"path", path}}); });
    }
    json alertShown() {
        json alert;
        test::eventually([&] {
            alert = test::waitingAlert(vorn);
            return alert.is_object();
        });
        return alert;
    }
};

TEST_F(AlertEndToEnd, TheSavePromptWaitsForTheUserAndSavesTheNameTyped) {
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started()) << vorn.log();
    EXPECT_TRUE(test::waitingAlert(vorn).is_null());
    chooseWaiting({"Profiles", "Save current as\u2026"});
    const json alert = alertShown();
    ASSERT_TRUE(alert.is_object()) << vorn.log();
    EXPECT_EQ(alert["message"], "Save tile profile");
    EXPECT_EQ(alert["fields"], json::array({{{"placeholder", "BRIDGE"}, {"text", ""}}}));
    EXPECT_EQ(alert["buttons"], json::array({"Save", "Cancel"}));
    // It is on screen, and the choice that showed it was answered while the alert waits.
    EXPECT_TRUE(test::driverText(vorn, "Save tile profile")) << "the alert's panel reads its message";
    ASSERT_EQ(chosen.wait_for(20s), std::future_status::ready) << "the menu request waits for the alert's answer";
    EXPECT_EQ(chosen.get()["chosen"], json::array({"Profiles", "Save current as\u2026"}));

    // Typed into its field, an emoji shows in colour, not as the box of a missing glyph.
    const std::string typed = "  \U0001F44D work ";
    json typing = vorn.ask({{"cmd", "alert"}, {"type", typed}});
    ASSERT_EQ(typing["ok"], true) << typing.dump();
    EXPECT_EQ(typing["alert"]["fields"][0]["text"], typed);
    auto field = test::driverText(vorn, "\U0001F44D");
    ASSERT_TRUE(field) << json(test::driverTexts(vorn)).dump();
    auto shot = test::driverScreenshot(vorn, home / "shots", 2);
    ASSERT_TRUE(shot);
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/save-prompt.png");
    const json& f = (*field)["frame"];
    int yellow = 0;
    for (int y = int(f[1].get<double>() * 2); y < int((f[1].get<double>() + f[3].get<double>()) * 2); ++y)
        for (int x = int(f[0].get<double>() * 2); x < int((f[0].get<double>() + f[2].get<double>()) * 2); ++x) {
            const Color c = shot->pixel(x, y);
            if (c.red > 0.85 && c.green > 0.6 && c.blue < 0.4) ++yellow;
        }
    EXPECT_GT(yellow, 20) << "the thumb is drawn from the colour emoji face";

    json pressed = vorn.ask({{"cmd", "alert"}, {"press", "Save"}});
    ASSERT_EQ(pressed["ok"], true) << pressed.dump();
    const std::string saved = "\U0001F44D WORK";
    EXPECT_TRUE(test::eventually([&] { return Paths::exists(home / (".config/vorn/layouts/" + saved + ".json")); })) << vorn.log();
    EXPECT_TRUE(test::waitingAlert(vorn).is_null()) << "an answered alert is gone";
    json menu = vorn.ask({{"cmd", "menu"}});
    EXPECT_NE(menu.value("outline", "").find("  " + saved + "\n"), std::string::npos) << menu.dump();

    // Cancelled, the panel prompt keeps nothing of what was typed.
    chooseWaiting({"Panels", "Add web panel\u2026"});
    const json panel = alertShown();
    ASSERT_TRUE(panel.is_object()) << vorn.log();
    ASSERT_EQ(chosen.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(chosen.get()["ok"], true);
    EXPECT_EQ(panel["message"], "Add web panel");
    EXPECT_EQ(panel["fields"], json::array({{{"placeholder", "NAME (e.g. GMAIL)"}, {"text", ""}},
                                            {{"placeholder", "https://\u2026"}, {"text", ""}}}));
    EXPECT_EQ(panel["buttons"], json::array({"Add & Open", "Cancel"}));
    ASSERT_EQ(vorn.ask({{"cmd", "alert"}, {"field", 0}, {"type", "gmail"}})["ok"], true);
    ASSERT_EQ(vorn.ask({{"cmd", "alert"}, {"field", 1}, {"type", "mail.google.com"}, {"press", "Cancel"}})["ok"], true);
    EXPECT_TRUE(test::eventually([&] { return test::waitingAlert(vorn).is_null(); })) << "a cancelled alert is gone";
    EXPECT_EQ(readWholeFile(home / ".config/vorn/vorn.toml").value_or("").find("GMAIL"), std::string::npos);
}

}  // namespace
}  // namespace vorn
