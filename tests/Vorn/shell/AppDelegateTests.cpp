/*
 * Checks the application delegate's life from launch to quit on a fake desk with a hand-driven
 * clock. Fakes append their names to the shared list calls, so most tests clear that list, do one
 * thing and compare the exact sequence that results. Time passes only through loop.advance(),
 * which lets the delayed steps be tested on either side of their due moment. Settings such as
 * trusted, the user defaults and the configuration file are put in place before launch(), since
 * the launch itself acts on them.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"

namespace vorn {
namespace {

using test::ShellTest;

// Searching backwards from position 0 can match only at the start, so this is a prefix test. The
// order of the remaining calls is kept, and an empty prefix would remove everything.
std::vector<std::string> without(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.rfind(prefix, 0) != 0) out.push_back(c);
    return out;
}

// Trusted at launch: the desk starts in the launch callback, its steps in order, with the delayed
// steps counted from start(): remote after 2 s, agent repair after 3 s, update check after 15 s.
TEST_F(ShellTest, AppDelegateTrustedLaunchStartsTheDeskInOrderWithDelaysFromStart) {
    launch();
    std::vector<std::string> expected{"videoIDs=6",
                                      "AudioSpectrum.apply(false)",
                                      "trusted?(prompt)",
                                      "start()",
                                      "ask.armWake()",
                                      "SoftVolume.reevaluate()",
                                      "Hotkeys(handler:bindings:)",
                                      "ring.armZire()",
                                      "performAction ="};
    // Compares the whole list, so an extra, missing or reordered launch step fails as well.
    EXPECT_EQ(calls, expected);
    ASSERT_TRUE(delegate->statusItem);
    EXPECT_TRUE(delegate->statusItem->menu->itemWithTitle("Workspaces") != nullptr);
    EXPECT_TRUE(logged(" I Vorn trial starting (pid ")) << log();
    EXPECT_TRUE(logged(" I started 2 display(s); display face = ")) << log();
    EXPECT_TRUE(logged(" I contrast: ")) << log();
    EXPECT_TRUE(AlertResponder::shown().empty()) << "no alert with the grant already there";

    clearCalls();
    // Stops just short of the 2 s step; the 0.1 s advance that follows reaches it.
    loop.advance(1.9);
    EXPECT_TRUE(calls.empty());
    loop.advance(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"RemoteServer.start()"});
    // The fake server refuses to start. That ends in a warning only, and the later steps still
    // run.
    EXPECT_TRUE(logged(" W remote: not serving \u2014 port busy\n")) << log();
    loop.advance(1.0);  // 3 s: the agent-support repair runs on its queue (no helper: empty status)
    EXPECT_EQ(checker->checks, 0);
    // The clock now stands at 1.9 + 0.1 + 1.0 + 11.9 = 14.9 s, the last moment checked before the
    // update check is due.
    loop.advance(11.9);
    EXPECT_EQ(checker->checks, 0);
    loop.advance(0.1);  // 15 s
    EXPECT_EQ(checker->checks, 1);
    loop.drain();
    EXPECT_TRUE(logged(" W update check: not scripted\n")) << log();
}

TEST_F(ShellTest, AppDelegateRemoteServerStaysOffWhenTheDefaultSaysSo) {
    UserDefaults::standard().setBool("remote.serve", false);
    launch();
    clearCalls();
    // Runs past both the 2 s and the 15 s step, so a remote start that was merely late would show
    // up too.
    loop.advance(16);
    // calls.front() is evaluated only when the expectation fails, and then the list cannot be
    // empty.
    EXPECT_TRUE(without(calls, "interim").empty()) << calls.front();
}

// Without the grant: the alert, then a 1.5 s re-check without prompt; the desk starts on the first
// tick that finds the grant, once, and the update check counts from that start.
TEST_F(ShellTest, AppDelegateWaitsForTheGrantAndStartsOnceWithinATick) {
    trusted = false;
    AlertResponder::queueButton("Wait");
    launch();
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Vorn needs Accessibility");
    EXPECT_EQ(AlertResponder::shown()[0].buttons, (std::vector<std::string>{"Open Settings", "Wait"}));
    EXPECT_TRUE(URLOpener::opened().empty()) << "Wait opens nothing";
    EXPECT_TRUE(logged(" I waiting for the Accessibility grant (System Settings \u203a Privacy & Security \u203a Accessibility)\n"));
    EXPECT_FALSE(delegate->wm);
    clearCalls();
    loop.advance(1.5);
    // The re-check is recorded without "(prompt)", unlike the one at launch, so polling does not
    // raise the system prompt again.
    EXPECT_EQ(calls, std::vector<std::string>{"trusted?"});
    EXPECT_FALSE(delegate->wm);
    loop.advance(10);  // still waiting: no update check before the desk starts
    EXPECT_EQ(checker->checks, 0);
    trusted = true;
    clearCalls();
    // Moves the clock from 11.5 s to 13 s. With a period of 1.5 s, one re-check must fall inside
    // this span wherever the ticks lie.
    loop.advance(1.5);
    ASSERT_TRUE(delegate->wm);
    // Index 0 is the trust check that found the grant, and the desk's start must follow it
    // directly.
    EXPECT_EQ(calls.at(1), "start()");
    // The timer is released once the grant is found, which ends the polling.
    EXPECT_FALSE(delegate->trustTimer);
    // Longer than the 15 s delay counted from the desk's start, so the single check has had time
    // to happen.
    loop.advance(20);
    EXPECT_EQ(checker->checks, 1);
    std::string text = log();
    size_t first = text.find("started 2 display(s)");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("started 2 display(s)", first + 1), std::string::npos) << "started once";
}

TEST_F(ShellTest, AppDelegateOpenSettingsOpensThePrivacyPane) {
    trusted = false;
    AlertResponder::queueButton("Open Settings");
    launch();
    EXPECT_EQ(URLOpener::opened(),
              std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
}

TEST_F(ShellTest, AppDelegateShutdownPersistsWritesStopsAndReleasesInOrder) {
    launch();
    clearCalls();
    delegate->applicationWillTerminate();
    // The order is part of the contract: state is persisted and written before subscribers are
    // stopped and windows released.
    EXPECT_EQ(calls, (std::vector<std::string>{"persist()", "store.writeNow()", "socket.stopSubscribers()",
                                               "releaseWindowsForQuit()"}));
    EXPECT_TRUE(logged(" I Vorn stopping\n"));
}

TEST_F(ShellTest, AppDelegateQuitBeforeTheGrantOnlyLogsStopping) {
    trusted = false;
    launch();
    clearCalls();
    delegate->applicationWillTerminate();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged(" I Vorn stopping\n"));
    // No desk was ever started, so there is no state to save and quitting must not create the
    // file.
    EXPECT_FALSE(std::filesystem::exists(home / "Library/Application Support/Vorn/state.json"));
}

TEST_F(ShellTest, AppDelegateConfigurationChangesReachTheDeskHotkeysAndMenu) {
    launch();
    ASSERT_TRUE(config->onChange);
    auto before = delegate->statusItem->menu;
    clearCalls();
    VornConfig changed = config->effective();
    changed.motion = MotionLevel::high;
    // Calls the hook that launch installed directly, so the change arrives without the
    // configuration file being touched.
    config->onChange(changed);
    EXPECT_EQ(calls, (std::vector<std::string>{"apply(config:)", "hotkeys.apply(bindings:)"}));
    EXPECT_EQ(PerfStill::level(), MotionLevel::high);
    EXPECT_NE(delegate->statusItem->menu, before) << "the menu is rebuilt";
}

TEST_F(ShellTest, AppDelegateEmptyVideoListKeepsTheBuiltInList) {
    std::filesystem::create_directories(home / ".config/vorn");
    // Written before launch() so that the launch reads it. The default launch records "videoIDs=6"
    // first; with an explicitly empty list that call must not be made at all.
    ASSERT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml", "[tv]\nvideos = []\n"));
    launch();
    ASSERT_TRUE(config->effective().videos.empty());
    for (const auto& c : calls) EXPECT_EQ(c.rfind("videoIDs=", 0), std::string::npos) << c;
}

// The delayed steps hold the delegate weakly: once it is gone they do nothing.
TEST_F(ShellTest, AppDelegateDelayedStepsDoNothingOnceTheDelegateIsGone) {
    launch();
    delegate.reset();
    // Cleared after the delegate is destroyed, so only the timers still pending in the loop could
    // add calls from here on.
    clearCalls();
    loop.advance(20);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(checker->checks, 0);
}

}  // namespace
}  // namespace vorn
