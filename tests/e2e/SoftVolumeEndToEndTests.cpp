/*
 * Runs vorn on a desk whose fixture has an HDMI output and follows one volume level through two
 * channels. Key presses and window state go through RunningVorn's ask, while the level is read and
 * set over the control socket. The steps build on each other: holding at 100 % comes first, then
 * one key press, then an explicit level of 50.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// Parsing with exceptions off turns a reply that is not JSON into a discarded value, so callers
// can poll with is_object() instead of catching.
json control(const std::string& home, const json& request) {
    return json::parse(test::askUntilRun(home + "/Library/Application Support/Vorn/vorn.sock", request.dump()), nullptr,
                       false);
}

bool hudShown(const RunningVorn& vorn) {
    json state = vorn.ask({{"cmd", "state"}});
    // An object without "windows" yields null here, which iterates as empty and so counts as no
    // overlay.
    for (const auto& w : state["windows"])
        if (w.value("own", false) && w.value("title", std::string()) == "VORN·VOLUME" && w.value("onScreen", false))
            return true;
    return false;
}

// An output without a volume control: Vorn holds it, the driver's volume keys change the level and
// show the overlay, and the control socket reports it.
TEST(SoftVolumeEndToEnd, VolumeKeysOnAnOutputWithoutVolumeControl) {
    // Destruction runs in reverse, so vorn goes before the environment is restored and its home
    // directory is released.
    test::TempDir home{"vorn-e2e-volume"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv deskFile("VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/hdmi-output.json");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("soft volume: HDMI has no volume control \u2014 Vorn holds it (100 %)") != std::string::npos;
    }, 30)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return control(home.path(), {{"cmd", "volume"}, {"args", json::array()}}).is_object(); }, 30));
    json status = control(home.path(), {{"cmd", "volume"}, {"args", json::array()}});
    EXPECT_EQ(status["ok"], true) << status;
    EXPECT_EQ(status["data"]["holding"], "HDMI");
    EXPECT_EQ(status["data"]["percent"], 100);

    // One press takes the level from 100 to 94, the value polled for below.
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "volume-down"}})["ok"], true);
    // The overlay is looked for first: it fades after a moment, and a busy machine can take longer
    // than that to answer the level.
    ASSERT_TRUE(test::eventually([&] { return hudShown(vorn); }, 30)) << vorn.ask({{"cmd", "state"}});
    // The default of -1 keeps an answer without a level from matching, so polling goes on.
    ASSERT_TRUE(test::eventually([&] {
        json answer = control(home.path(), {{"cmd", "volume"}, {"args", json::array()}});
        return answer.is_object() && answer.value("data", json::object()).value("percent", -1) == 94;
    }, 30)) << vorn.log();
    json shot = vorn.ask({{"cmd", "screenshot"}});
    ASSERT_EQ(shot["ok"], true) << shot;
    // The level travels as a string argument but comes back as a number.
    json set = control(home.path(), {{"cmd", "volume"}, {"args", {"50"}}});
    ASSERT_TRUE(set.is_object()) << vorn.log();
    EXPECT_EQ(set.value("data", json::object()).value("percent", -1), 50) << set;
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("soft volume: scaling HDMI in software") != std::string::npos; }))
        << vorn.log();
}

}  // namespace
}  // namespace vorn
