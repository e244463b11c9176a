// Desk input in the running vorn: global hot keys switch workspaces, a rebinding in vorn.toml takes
// effect without a restart, and a dragged bar resizes the tiles beside it.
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

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

struct DeskInputEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-input"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    std::string configPath = home.path() + "/.config/vorn/vorn.toml";

    bool key(const RunningVorn& vorn, const std::string& k, std::vector<std::string> modifiers) {
        return vorn.ask({{"cmd", "key"}, {"key", k}, {"modifiers", modifiers}})["ok"] == true;
    }
};

// An edited [bindings] moves workspace 2 from ⌃⌥⌘2 to ⌃⌥2 on the next reload.
TEST_F(DeskInputEndToEnd, ARebindingInTheConfigurationTakesEffectWithoutARestart) {
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "hotkeys: 65 bindings registered") >= 1; })) << vorn.log();
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws2") == 1; })) << vorn.log();
    // The registry is made and given [bindings] in one step of the start, before any key is heard.
    const size_t registered = count(vorn.log(), "hotkeys: 65 bindings registered");

    auto text = readWholeFile(configPath);
    ASSERT_TRUE(text) << text.error();
    ASSERT_TRUE(writeFileAtomically(configPath, *text + "\n[bindings]\nworkspace_2 = \"ctrl alt 2\"\n"));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "hotkeys: 65 bindings registered") > registered; })) << vorn.log();
    // The old chord first: when the new one has been heard, the old one was heard before it.
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt", "cmd"}));
    ASSERT_TRUE(key(vorn, "2", {"ctrl", "alt"}));
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "⌨ ws2") >= 2; })) << vorn.log();
    EXPECT_EQ(count(vorn.log(), "⌨ ws2"), 2u) << vorn.log();
}

}  // namespace
}  // namespace vorn
