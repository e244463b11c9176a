// The running vorn takes a saved vorn.toml into its desk (gaps, exempt applications), and a window a
// rule parked on a hidden workspace is put back on screen when vorn is told to stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "VornCore/layout/DwindleTree.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn {
namespace {

using nlohmann::json;

// Each test runs vorn as a separate process on a temporary home, steers it only by writing
// vorn.toml, and judges it by its log and its answers to the state request. Both effects arrive
// some time after their cause, so nearly every check is polled. The log tells when a step has
// happened; the window frames in the state tell where it left the windows. One test saves the file
// while vorn runs, the other before it starts.
struct ConfigApplyEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-config"};
    // Declared after home because members are built in order and this one reads home.path().
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    std::string config() const { return home.path() + "/.config/vorn/vorn.toml"; }
    void writeConfig(const std::string& text) {
        std::filesystem::create_directories(home.path() + "/.config/vorn");
        ASSERT_TRUE(writeFileAtomically(config(), text));
    }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search resumes one character on, so overlapping matches count too: "aa" is found
        // twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    static json windowOf(const json& state, const std::string& app) {
        for (const auto& w : state["windows"])
            if (w.value("app", "") == app && w.value("own", true) == false) return w;
        return json();
    }
};

TEST_F(ConfigApplyEndToEnd, SavingTheConfigurationChangesTheRunningDesk) {
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    // Waiting until windows are managed makes the save below a reload of a running desk, not part
    // of its launch.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 30)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();

    writeConfig("[gaps]\ninner = 30\n");
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("config reloaded (gaps 30/18") != std::string::npos; }, 20))
        << vorn.log();
    // Every tile that takes its size sits in the slot the layout engine gives it with that gap.
    std::string why;
    bool laidOut = test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        if (!state.is_object() || state["ok"] != true) return false;
        DwindleTree tree;
        const Rect area = e2e::tilingArea(state);
        // Replays the tiling in logged order, since each target depends on the slots before it.
        // Targets are chosen under default gaps because the windows were tiled before the file was
        // saved; only the final arrange uses 30 and 18.
        for (WindowID id : e2e::tiledOrder(vorn.log())) {
            auto slots = tree.arrange(area, Gaps{}).frames;
            tree.insert(id, Placement::chooseTarget(slots, std::nullopt, std::nullopt, std::nullopt, false));
        }
        const FrameMap slots = tree.arrange(area, Gaps{30, 18}).frames;
        int checked = 0;
        for (const auto& w : state["windows"]) {
            auto slot = slots.find(w["window"].get<WindowID>());
            if (slot == slots.end()) continue;
            const Rect f = e2e::rectOf(w["frame"]);
            // Only the origin is compared, within one point, so a window that keeps its own size
            // still passes.
            if (std::abs(f.x - slot->second.x) > 1 || std::abs(f.y - slot->second.y) > 1) {
                why = w.dump();
                return false;
            }
            ++checked;
        }
        // Two tiles side by side stand twice the inner gap apart.
        bool sixty = false;
        // With a ending at x 700, b must start at 760 and overlap it vertically. This measures the
        // computed slots; the loop above ties them to real windows.
        for (const auto& [a, ra] : slots)
            for (const auto& [b, rb] : slots)
                if (a != b && std::abs(rb.x - ra.maxX() - 60) < 0.5 && rb.y < ra.maxY() && ra.y < rb.maxY()) sixty = true;
        why = "checked " + std::to_string(checked) + (sixty ? "" : ", no neighbours 60 apart");
        // Requiring two matched windows keeps an empty state from passing.
        return checked >= 2 && sixty;
    });
    EXPECT_TRUE(laidOut) << why << "\n" << vorn.log();

    writeConfig("[gaps]\ninner = 30\n\n[exempt]\napps = [\"com.apple.Notes\"]\n");
    // The gaps are unchanged, so the first reload's line is still in the log and only a second one
    // proves this save was read.
    ASSERT_TRUE(test::eventually([&] { return count(vorn.log(), "config reloaded (gaps 30/18") >= 2; }, 20)) << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("Notes #") != std::string::npos &&
                                              vorn.log().find(" exempt — floating") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_NE(readWholeFile(config()).value_or("").find("com.apple.Notes"), std::string::npos);
}

TEST_F(ConfigApplyEndToEnd, ARuleParkedWindowIsReturnedAtQuit) {
    writeConfig("[[rule]]\nbundle = \"com.apple.Terminal\"\naction = \"workspace 2\"\n");
    pid_t pid = -1;
    {
        RunningVorn vorn(home.path());
        ASSERT_TRUE(vorn.ok());
        pid = vorn.pid();
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); }, 30)) << vorn.log();
        ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 30)) << vorn.log();
        bool parked = test::eventually([&] {
            json state = vorn.ask({{"cmd", "state"}});
            if (!state.is_object() || state["ok"] != true) return false;
            const Rect visible = e2e::rectOf(state["displays"][0]["visible"]);
            json terminal = windowOf(state, "Terminal");
            if (!terminal.is_object()) return false;
            const Rect f = e2e::rectOf(terminal["frame"]);
            // A parked window keeps one point on screen: if the visible area ends at 1440 by 900,
            // its origin is 1439, 899.
            return std::abs(f.x - (visible.maxX() - 1)) < 0.5 && std::abs(f.y - (visible.maxY() - 1)) < 0.5;
        });
        ASSERT_TRUE(parked) << vorn.ask({{"cmd", "state"}}).dump() << "\n" << vorn.log();
    }  // SIGTERM, and waits for the exit
    (void)pid;
    // Read from disk because the vorn object is gone, and only after its exit are the quit lines
    // complete.
    const std::string log = readWholeFile(home.path() + "/Library/Logs/Vorn/vorn.log").value_or("");
    EXPECT_NE(log.find("quit: returned 1 parked window(s) on screen"), std::string::npos) << log;
    EXPECT_NE(log.find("Vorn stopping"), std::string::npos) << log;
}

}  // namespace
}  // namespace vorn
