/*
 * Drives two keyboard-opened surfaces of a running vorn, the find panel and the ring, from key
 * press to outcome. Each test gives vorn a temporary HOME, waits for its socket and then for the
 * log line showing that what it needs is ready, and only then sends input through `ask`. Whether a
 * surface is up is read from the window list of the `state` answer; what the choice did is read
 * from the log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "Platform/files/AtomicFile.h"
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

// No title is compared here: an on-screen window of vorn's own at layer 3 counts as the panel, so
// another such window at that layer would satisfy it too.
bool findShown(const RunningVorn& vorn) {
    json state = vorn.ask({{"cmd", "state"}});
    for (const auto& w : state["windows"])
        if (w.value("own", false) && w.value("onScreen", false) && w.value("layer", 0) == 3) return true;
    return false;
}

// ⌃⌥⌘/ opens the find panel; "term" and Return choose Terminal, which a rule keeps on workspace 2.
TEST(FindEndToEnd, TheFindPanelChoosesAWindowOfAnotherWorkspace) {
    test::TempDir home{"vorn-e2e-find"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    // The rule has to be on disk before vorn starts, since the test never asks for a reload.
    std::filesystem::create_directories(home.path() + "/.config/vorn");
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.config/vorn/vorn.toml",
                                    "[[rule]]\nbundle = \"com.apple.Terminal\"\naction = \"workspace 2\"\n"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    // Terminal must be known to vorn before the search, or typing "term" could find nothing to
    // choose.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("+ Terminal #") != std::string::npos; })) << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "/"}, {"modifiers", {"ctrl", "alt", "cmd"}}})["ok"], true);
    ASSERT_TRUE(test::eventually([&] { return findShown(vorn); })) << vorn.log();
    for (const char* k : {"t", "e", "r", "m", "return"}) ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", k}})["ok"], true);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("find → Terminal #") != std::string::npos; })) << vorn.log();
    std::string log = vorn.log();
    // The wait above guarantees a match; without one, `substr` would throw on `npos`. Cutting at
    // the newline keeps a "workspace 2" from a later log line from passing the check.
    std::string line = log.substr(log.find("find → Terminal #"));
    line = line.substr(0, line.find('\n'));
    EXPECT_NE(line.find(" on workspace 2"), std::string::npos) << line;
    EXPECT_FALSE(findShown(vorn)) << "a choice closes the panel";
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
    // Fixes the starting point: from 700,500 to 780,500 is 80 across and 0 down, so the direction
    // is plainly east.
    ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {700, 500}}})["ok"], true);
    ASSERT_EQ(vorn.ask({{"cmd", "flags"}, {"modifiers", {"rightalt"}}, {"key", "rightalt"}})["ok"], true);
    // Waiting for the ring replaces a fixed sleep for the hold; a release sent earlier could end
    // the press before the ring opens.
    ASSERT_TRUE(test::eventually([&] { return ringShown(vorn); })) << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {780, 500}}})["ok"], true);
    // Each tracking tick reads the pointer before it tests the hold, so the release sees the move.
    ASSERT_EQ(vorn.ask({{"cmd", "flags"}, {"modifiers", json::array()}, {"key", "rightalt"}})["ok"], true);
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("ring: WINDOW → MOVE RIGHT") != std::string::npos; }));
    // Reads the log again so that a failure prints it.
    EXPECT_NE(vorn.log().find("ring: WINDOW → MOVE RIGHT"), std::string::npos) << vorn.log();
}

}  // namespace
}  // namespace vorn
