/*
 * Takes the update flow through checking, offering and installing against the scripted checker and
 * installer. The two table tests build a new delegate for each case and drop it at the end of the
 * pass, because SetUp runs once per test and not once per case. Results travel over the run loop,
 * so each test drains or settles it before looking at alerts, log lines, opened pages and recorded
 * calls.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "Vorn/shell/UpdateFlow.h"

namespace vorn {
namespace {

using test::ShellTest;

// The default url is well formed, so perform() gets past its url check and reaches the installer.
UpdateChecker::Feed feed(std::string version, std::string url = "https://updates.example.test/Vorn-2.0.zip") {
    return UpdateChecker::Feed{std::move(version), std::move(url), std::nullopt, std::nullopt};
}

struct CheckCase {
    bool interactive;
    Result<UpdateChecker::Feed, std::string> answer;
    std::string alert;    // message of the alert shown, empty: none
    std::string logLine;  // a line that must be logged, empty: none
    bool available;       // a newer version known afterwards
    bool flashed;
};

// A quiet check reports through the log and, for a newer version, a console flash; an interactive
// one uses an alert. 1.10.0 must beat 1.2.0, which takes a comparison of the parts as numbers: as
// text, "1.10.0" sorts first.
TEST_F(ShellTest, UpdateFlowChecksQuietAndInteractive) {
    std::vector<CheckCase> cases{
        {false, unexpected(std::string("offline")), "", " W update check: offline\n", false, false},
        {true, unexpected(std::string("offline")), "Update check failed", "", false, false},
        {false, feed("1.2.0"), "", "", false, false},
        {true, feed("1.2.0"), "Vorn 1.2.0 is current", "", false, false},
        {false, feed("1.10.0"), "", " I update available: 1.10.0 (running 1.2.0)\n", true, true},
        {true, feed("1.10.0"), "Vorn 1.10.0 is available", "", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.interactive ? "interactive " : "quiet ") + (c.answer ? c.answer->version : c.answer.error()));
        startDesk();
        AlertResponder::reset();
        // Answers the offer in the interactive 1.10.0 case without starting an install. In cases
        // that show no alert it stays unused until the reset of the next pass.
        AlertResponder::queueButton("Later");
        Log::resetForTesting();
        // All cases share one home, so a line left by an earlier case could satisfy logged() in
        // this one.
        std::filesystem::remove(home / "Library/Logs/Vorn/vorn.log");
        clearCalls();
        checker->answer = c.answer;
        auto menuBefore = delegate->statusItem->menu;
        delegate->updates->check(c.interactive);
        // The checker posts its answer, so nothing has been decided until the loop runs.
        loop.drain();
        auto shown = AlertResponder::shown();
        if (c.alert.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].messageText, c.alert);
        }
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(c.logLine)) << log();
        }
        EXPECT_EQ(delegate->updates->available.has_value(), c.available);
        // A different menu object is the sign of a rebuild, which is expected just when a newer
        // version turned up.
        EXPECT_EQ(delegate->statusItem->menu != menuBefore, c.available);
        bool flashed = std::find(calls.begin(), calls.end(), "flashConsoles(VORN 1.10.0 AVAILABLE)") != calls.end();
        EXPECT_EQ(flashed, c.flashed);
        if (c.available) {
            EXPECT_TRUE(delegate->statusItem->menu->itemWithTitle("Check for updates\u2026  (1.10.0 available)"));
        }
        // Dropped here so that the next case starts with no known version and a status bar of its
        // own.
        delegate.reset();
        StatusBar::system().reset();
    }
}

TEST_F(ShellTest, UpdateFlowTextsOfTheCurrentAndOfferAlerts) {
    launch();
    // "1.2" counts as equal to the running 1.2.0: the missing part is read as zero and nothing
    // newer is offered.
    checker->answer = feed("1.2");
    delegate->updates->check(true);
    loop.drain();
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].informativeText, "No newer version on updates.example.test.");
    checker->answer = feed("2.0");
    AlertResponder::queueButton("Open Download Page");
    delegate->updates->check(true);
    loop.drain();
    auto offer = AlertResponder::shown().back();
    EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Install & Relaunch", "Later", "Open Download Page"}));
    // rfind from position 0 is a prefix test; the rest of the text is free to change.
    EXPECT_EQ(offer.informativeText.rfind("You have 1.2.0. Vorn can install it for you", 0), 0u);
    // The button opens the update site from the services, not the download url of the feed.
    EXPECT_EQ(URLOpener::opened(), std::vector<std::string>{"https://updates.example.test/"});
    EXPECT_TRUE(installer->calls.empty());
}

struct InstallCase {
    std::string name;
    // Null leaves the installer's defaults, with which every step succeeds.
    std::function<void(test::ScriptedInstaller&)> script;
    std::string url;
    std::vector<std::string> steps;  // installer calls
    std::string warning;             // empty: the install succeeded
};

// Each failure ends the chain where it happens: a checksum error stops after the download, a
// signature error after verify. The two bad urls are refused before the installer is called, so
// their steps are empty, even for one that has a scheme.
TEST_F(ShellTest, UpdateFlowInstallStepsAndEveryFailure) {
    std::vector<InstallCase> cases{
        {"success", nullptr, "https://u.example/v.zip",
         {"download https://u.example/v.zip", "verify /tmp/vorn-update.zip", "install /tmp/Vorn.app"}, ""},
        {"bad url", nullptr, "not a url", {}, "update: Download failed \u2014 bad url"},
        {"script url", nullptr, "javascript://x", {}, "update: Download failed \u2014 bad url"},
        {"checksum", [](auto& i) { i.downloaded = unexpected(std::string("checksum: expected ab, got cd")); },
         "https://u.example/v.zip", {"download https://u.example/v.zip"}, "update: checksum: expected ab, got cd"},
        {"signature", [](auto& i) { i.verified = unexpected(std::string("signature: not the maker's team")); },
         "https://u.example/v.zip", {"download https://u.example/v.zip", "verify /tmp/vorn-update.zip"},
         "update: signature: not the maker's team"},
        {"swap", [](auto& i) { i.swapped = unexpected(std::string("notWritable: /Applications")); }, "https://u.example/v.zip",
         {"download https://u.example/v.zip", "verify /tmp/vorn-update.zip", "install /tmp/Vorn.app"},
         "update: notWritable: /Applications"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before startDesk, which copies the pointer into the services. A new one per
        // case also keeps calls and scripted failures from carrying over.
        installer = std::make_shared<test::ScriptedInstaller>(loop);
        if (c.script) c.script(*installer);
        startDesk();
        AlertResponder::reset();
        AlertResponder::queueButton("Close");
        clearCalls();
        delegate->updates->perform(feed("2.0", c.url));
        // Waits for at least the expected number of steps; the exact comparison below catches
        // extra ones. A failure case waits for its log line too, since the last step is recorded
        // before its error is handled.
        ASSERT_TRUE(settle([&] { return installer->calls.size() >= c.steps.size() && (c.warning.empty() || logged(c.warning)); }));
        loop.drain();
        EXPECT_EQ(installer->calls, c.steps);
        // Holds for the bad urls as well: the download is announced before the url is refused.
        EXPECT_EQ(calls.front(), "flashConsoles(DOWNLOADING 2.0)");
        if (c.warning.empty()) {
            EXPECT_TRUE(AlertResponder::shown().empty());
            EXPECT_NE(std::find(calls.begin(), calls.end(), "flashConsoles(INSTALLING 2.0)"), calls.end());
        } else {
            EXPECT_TRUE(logged(" W " + c.warning + "\n")) << log();
            ASSERT_EQ(AlertResponder::shown().size(), 1u);
            EXPECT_EQ(AlertResponder::shown()[0].messageText, "Update not installed");
            EXPECT_EQ(AlertResponder::shown()[0].buttons, (std::vector<std::string>{"Open Download Page", "Close"}));
            EXPECT_FALSE(delegate->updates->installing()) << "a failed install allows another";
        }
        delegate.reset();
        StatusBar::system().reset();
    }
}

// Two offers answered "Install & Relaunch" before the first install finished: one swap only.
TEST_F(ShellTest, UpdateFlowRefusesASecondInstallWhileOneRuns) {
    // The first install never gets its answer and so stays in flight, which is the state the
    // second call has to meet.
    installer->holdDownload = true;
    launch();
    delegate->updates->perform(feed("2.0"));
    delegate->updates->perform(feed("2.0"));
    loop.drain();
    EXPECT_EQ(installer->calls.size(), 1u);
    EXPECT_TRUE(logged(" W update: an install is already running \u2014 2.0 not started\n")) << log();
}

}  // namespace
}  // namespace vorn
