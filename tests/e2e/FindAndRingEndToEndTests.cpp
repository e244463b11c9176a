#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

bool ringShown(const RunningVorn& vorn) {
    json state = vorn.ask({{"cmd", "state"}});
    for (const auto& w : state["windows"])
        if (w.value("own", false) && w.value("title", std::string()) == "VORN·RING" && w.value("onScreen", false)) return true;
    return false;
}

// Right option held alone past 0.18 s opens the ring held; the pointer moved 80 pt right and the
// key released fire the window ring's east slice.
TEST(RingEndToEnd, AHeldRingFiresTheSliceThePointerMovedTowards) {
    test::TempDir home{"vorn-e2e-ring"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("ring: hold right ⌥ / ⌃ fn armed") != std::string::npos; }))
        << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {700, 500}}})["ok"], true);
    ASSERT_EQ(vorn.ask({{"cmd", "flags"}, {"modifiers", {"rightalt"}}, {"key", "rightalt"}})["ok"], true);
    ASSERT_TRUE(test::eventually([&] { return ringShown(vorn); })) << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {780, 500}}})["ok"], true);
    // Each tracking tick reads the pointer before it tests the hold, so the release sees the move.
    ASSERT_EQ(vorn.ask({{"cmd", "flags"}, {"modifiers", json::array()}, {"key", "rightalt"}})["ok"], true);
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("ring: WINDOW → MOVE RIGHT") != std::string::npos; }));
    EXPECT_NE(vorn.log().find("ring: WINDOW → MOVE RIGHT"), std::string::npos) << vorn.log();
}

}  // namespace
}  // namespace vorn
