// Start-up on a simulated desk: the order of its phases (discovery holds windows out of the layout
// while `restoring`, then the completion tiles them, starts the health pass and logs the start line),
// what a saved desk state sets before discovery, and the chrome's window numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include "Platform/files/AtomicFile.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/tiles/DeskTiles.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct WindowManagerStartTest : ManagerDesk {
    LogCapture log;

    // A state file holding `state`, read by the next manager's start.
    std::string saved(const PersistedState& state) {
        const std::string path = home.path() + "/state.json";
        StateStore store(loop, path);
        store.save(state, 0);
        EXPECT_TRUE(store.writeNow());
        return path;
    }
    void make(const std::string& statePath = "") {
        makeManager();
        wm->persistence->statePath = statePath.empty() ? home.path() + "/no-state.json" : statePath;
    }
    bool tiled(WindowID id) {
        for (const auto& [key, display] : wm->displays)
            for (const auto& space : display->spaces)
                if (space->tree.contains(id)) return true;
        return false;
    }
};

TEST_F(WindowManagerStartTest, DiscoveryThenCompletionInOrder) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    make();
    bool discovered = false;
    wm->start([&] {
        discovered = true;
        // The completion ran before the caller hears of it.
        EXPECT_FALSE(wm->restoring);
        EXPECT_NE(wm->reconcileTimer, 0u);
    });
    // Discovery answers on the loop: until then the desk is restoring and nothing is tiled.
    EXPECT_TRUE(wm->restoring);
    EXPECT_EQ(wm->reconcileTimer, 0u);
    EXPECT_EQ(log.count("managing "), 0u);
    advance(*wm, 0.5);
    ASSERT_TRUE(discovered);
    EXPECT_TRUE(tiled(a) && tiled(b));
    EXPECT_EQ(log.count("managing 2 windows on 1 display(s)"), 1u) << log.dump();
    EXPECT_EQ(log.count("(restored)"), 0u);
    // The health pass runs every 2 s from now on.
    const int before = wm->healing->lastPassReads;
    wm->healing->lastPassReads = -1;
    advance(*wm, 2.1, 0.25);
    EXPECT_GE(wm->healing->lastPassReads, 0) << before;
}

TEST_F(WindowManagerStartTest, ASavedStateSetsGapsChromeAndMinimumsBeforeDiscovery) {
    // A display whose visible frame is 1440 × 875 under the menu bar.
    DeskDisplay only = display(1, CGRect(0, 0, 1440, 900));
    only.visible = CGRect(0, 25, 1440, 875);
    desk->setDisplays({only});
    loop.drain();
    struct Case {
        const char* name;
        std::function<void(PersistedState&)> fill;
        GapScale gaps;
        bool chrome;
        std::map<std::string, CGSize> minimums;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"gapScale half whatever gapsOn says",
         [](PersistedState& s) {
             s.gapScale = "half";
             s.gapsOn = false;
         },
         GapScale::half, true, {}, {}},
        {"no gapScale and gapsOn false", [](PersistedState& s) { s.gapsOn = false; }, GapScale::off, true, {}, {}},
        {"no gapScale and gapsOn true", [](PersistedState& s) { s.gapsOn = true; }, GapScale::full, true, {}, {}},
        {"unknown gapScale falls back to gapsOn", [](PersistedState& s) { s.gapScale = "lots"; }, GapScale::full, true, {}, {}},
        {"chrome off", [](PersistedState& s) { s.chromeOn = false; }, GapScale::full, false, {}, {}},
        {"900 × 300 on 1440 × 875: limits 387 and 413.5, the width is forgotten",
         [](PersistedState& s) {
             s.minSizes["com.example.Wide"] = {900, 300};
             s.minSizes["com.example.Fits"] = {387, 413.5};
             s.minSizes["com.example.Huge"] = {1000, 800};
         },
         GapScale::full, true, {{"com.example.Wide", CGSize{0, 300}}, {"com.example.Fits", CGSize{387, 413.5}}},
         {"learned minimum for com.example.Wide discarded as implausible (900×300)",
          "learned minimum for com.example.Huge discarded as implausible (1000×800)"}},
    };
    for (const auto& c : cases) {
        PersistedState state;
        c.fill(state);
        const std::string path = saved(state);
        log.take();
        make(path);
        ASSERT_FALSE(wm->displays.empty());
        const CGRect visible = wm->displays.begin()->second->visible;
        ASSERT_EQ(visible.width(), 1440);
        ASSERT_EQ(visible.height(), 875);
        wm->start();
        // Taken in start() itself, before any discovery answer.
        EXPECT_TRUE(wm->restoring) << c.name;
        EXPECT_EQ(wm->gapScale, c.gaps) << c.name;
        EXPECT_EQ(wm->chromeOn, c.chrome) << c.name;
        EXPECT_EQ(wm->sizes->learnedMin.size(), c.minimums.size()) << c.name;
        for (const auto& [bundle, size] : c.minimums) {
            ASSERT_TRUE(wm->sizes->learnedMin.count(bundle)) << c.name << " " << bundle;
            EXPECT_EQ(wm->sizes->learnedMin.at(bundle).width, size.width) << c.name << " " << bundle;
            EXPECT_EQ(wm->sizes->learnedMin.at(bundle).height, size.height) << c.name << " " << bundle;
        }
        advance(*wm, 0.5);
        auto lines = log.take();
        for (const auto& want : c.lines)
            EXPECT_EQ(std::count(lines.begin(), lines.end(), want), 1) << c.name << ": " << want << "\n" << log.dump();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("discarded as implausible") != std::string::npos; }),
                  long(c.lines.size()))
            << c.name;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "managing 0 windows on 1 display(s) (restored)"), 1)
            << c.name << "\n" << log.dump();
        wm.reset();
        loop.drain();
    }
}

// The video tile comes back as the saved desk had it, and only without a saved desk as `[tv] on`
// says; a Messages tile left open stays closed when no messages provider is configured.
TEST_F(WindowManagerStartTest, TheVideoTileAndMessagesTileAtStart) {
    struct Case {
        const char* name;
        const char* config;
        std::optional<bool> savedVideo;  // none: no saved desk
        bool messagesOpen;
        bool video;
    };
    const Case cases[] = {
        {"no saved desk, tv on", "[tv]\non = true\n", std::nullopt, false, true},
        {"no saved desk, tv off", "[tv]\non = false\n", std::nullopt, false, false},
        {"saved without video keeps it closed under tv on", "[tv]\non = true\n", false, false, false},
        {"saved with video opens it under tv off", "[tv]\non = false\n", true, false, true},
        {"messages left open without a provider", "", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        const std::string configPath = home.path() + "/vorn.toml";
        ASSERT_TRUE(writeFileAtomically(configPath, c.config));
        AppConfig config(configPath, loop);
        config.reload(AppConfig::ReloadCause::launch);
        UserDefaults::standard().setBool("messages.open", c.messagesOpen);
        // The last case's manager saved its desk on the way out.
        std::string statePath = home.path() + "/no-state.json";
        ::unlink(statePath.c_str());
        if (c.savedVideo) {
            PersistedState state;
            state.video = *c.savedVideo;
            statePath = saved(state);
        }
        make(statePath);
        wm->configService = &config;
        wm->start();
        advance(*wm, 0.5);
        EXPECT_EQ(wm->deskTiles->video != nullptr, c.video) << c.name;
        EXPECT_FALSE(wm->deskTiles->messagesOnDesk) << c.name;
        EXPECT_EQ(UserDefaults::standard().boolFor("messages.open", false), c.messagesOpen) << c.name << ": the wish is kept";
        wm.reset();
        loop.drain();
    }
}

// Chrome windows the window server has not numbered (0) name no window: never a chrome id.
TEST_F(WindowManagerStartTest, ChromeIdsLeaveOutWindowNumberZero) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    make();
    wm->start();
    advance(*wm, 0.5);
    wm->refreshChromeIDs();
    EXPECT_FALSE(wm->chromeIDs.count(0));
    DisplayState& display = *wm->displays.begin()->second;
    for (uint32_t number : {display.rails().windowNumber(), display.handles().windowNumber(), display.console().windowNumber()})
        EXPECT_EQ(wm->chromeIDs.count(number), number > 0 ? 1u : 0u) << number;
    // With no display, the set is empty rather than {0}.
    wm->displays.clear();
    wm->refreshChromeIDs();
    EXPECT_TRUE(wm->chromeIDs.empty());
}

}  // namespace
}  // namespace vorn::test
