// Opening URLs for the user: every one recorded and logged with what became of it; handed to
// xdg-open (or a program started) only where a person can see it, and never claimed as opened when
// nothing was started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/ui/URLOpener.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

// The return value of open says whether the text was accepted as a URL, not whether anything was
// launched: both real URLs give true here although no desktop is present. A refused text leaves no
// record, so seven calls leave two entries, in the order they were made.
TEST(URLOpener, RecordsURLsWithoutStartingAnythingUnlessAllowed) {
    ScopedEnv noOpen("VORN_OPEN_URLS", std::nullopt);
    ScopedEnv noX("DISPLAY", std::nullopt);
    ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
    // This is a plain TEST without the UiTest fixture, so it clears the record itself; entries
    // left by an earlier test would upset the count of 2 below.
    URLOpener::reset();
    struct Case { const char* text; bool url; };
    std::vector<Case> cases = {
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", true},
        {"https://mail.google.com", true},
        {"mail.google.com", false},
        {"https://bad host", false},
        {"1http://x", false},
        {"", false},
        {"https:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(URLOpener::open(c.text), c.url) << c.text;
    EXPECT_EQ(URLOpener::opened().size(), 2u);
    EXPECT_EQ(URLOpener::opened()[1], "https://mail.google.com");
}

// VORN_OPEN_URLS outranks the display variables: "1" allows opening with no display, and "0"
// forbids it even with DISPLAY at ":0". The value "yes" does not allow it, and an empty DISPLAY
// counts as no display.
TEST(URLOpener, WhatIsOpenedCanBeShownInADesktopSessionOrWhenAllowed) {
    struct Case {
        std::optional<std::string> display, wayland, allow;
        bool shown;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {":0", std::nullopt, std::nullopt, true},
        {std::nullopt, "wayland-0", std::nullopt, true},
        {"", std::nullopt, std::nullopt, false},
        {std::nullopt, std::nullopt, "1", true},
        {":0", std::nullopt, "0", false},
        {std::nullopt, std::nullopt, "yes", false},
    };
    for (const auto& c : cases) {
        // All three variables are given in each round, nullopt included, so a row's result does
        // not hang on the environment the tests were started in.
        ScopedEnv display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland), allow("VORN_OPEN_URLS", c.allow);
        EXPECT_EQ(URLOpener::canShow(), c.shown) << c.display.value_or("-") << " " << c.wayland.value_or("-") << " "
                                                 << c.allow.value_or("-");
    }
}

// PATH is narrowed to a temporary folder holding two stub scripts, so xdg-open and some-browser
// are found there while google-chrome is not. The stubs manage without the usual PATH because they
// name /bin/sh in full and echo is built into the shell. Members are initialised before the
// constructor body runs, so the folder exists when the scripts are written.
class URLOpenerRun : public UiTest {
protected:
    URLOpenerRun() {
        // Programs that note their arguments in a file instead of opening anything.
        for (const char* name : {"xdg-open", "some-browser"}) {
            const std::string path = bin / name;
            // The temporary stream is closed at the end of this statement, so the script is
            // complete, and no longer open for writing, before it is made executable and run.
            std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> '" << (bin / "ran") << "'\n";
            ::chmod(path.c_str(), 0755);
        }
        URLOpener::setLog([this](const std::string& line) { log.push_back(line); });
    }
    // The log callback captures this fixture, so it is taken away before the log vector is
    // destroyed.
    ~URLOpenerRun() override { URLOpener::setLog(nullptr); }
    std::string ran() const { return readWholeFile(bin / "ran").value_or(""); }
    // A started program writes from its own process at its own pace, so the file is polled for up
    // to 10 seconds while the run loop keeps turning.
    bool ranSoon(const std::string& want) {
        return eventually([&] { return ran().find(want) != std::string::npos; }, 10, [&] { loop().runOnce(0.05); });
    }

    TempDir bin{"vorn-open"};
    ScopedEnv path{"PATH", bin.path()};
    ScopedEnv noX{"DISPLAY", std::nullopt};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", std::nullopt};
    std::vector<std::string> log;
};

TEST_F(URLOpenerRun, WithoutADesktopNothingStartsAndTheLogSaysSo) {
    ScopedEnv noOpen("VORN_OPEN_URLS", std::nullopt);
    EXPECT_TRUE(URLOpener::open("https://example.com/a"));
    EXPECT_EQ(URLOpener::openWith({"some-browser", "https://example.com/b"}), URLOpener::Outcome::noDesktop);
    // Neither a desktop nor this program is present, and the missing program is the reason
    // reported.
    EXPECT_EQ(URLOpener::openWith({"google-chrome", "https://example.com/c"}), URLOpener::Outcome::notInstalled);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "open https://example.com/a \u2014 not launched \u2014 no desktop session to show it on",
                       "open some-browser https://example.com/b \u2014 not launched \u2014 no desktop session to show it on",
                       "open google-chrome https://example.com/c \u2014 not launched \u2014 google-chrome is not installed",
                   }));
    // Programs asked for through openWith are recorded beside plain URLs, including the one that
    // is not installed.
    EXPECT_EQ(URLOpener::opened().size(), 3u);
    loop().drain();
    EXPECT_EQ(ran(), "");
}

TEST_F(URLOpenerRun, WhereItCanBeShownTheURLGoesToXdgOpenAndProgramsStart) {
    ScopedEnv allow("VORN_OPEN_URLS", "1");
    EXPECT_TRUE(URLOpener::open("https://example.com/a"));
    // The newline is part of the wanted text, so a match means the stub has written its whole
    // line.
    EXPECT_TRUE(ranSoon("https://example.com/a\n"));
    EXPECT_EQ(URLOpener::openWith({"some-browser", "--profile-directory=Vorn Messages", "https://example.com/b"}),
              URLOpener::Outcome::started);
    EXPECT_TRUE(ranSoon("--profile-directory=Vorn Messages https://example.com/b\n"));
    EXPECT_EQ(URLOpener::openWith({"google-chrome"}), URLOpener::Outcome::notInstalled);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "open https://example.com/a \u2014 handed to xdg-open",
                       "open some-browser --profile-directory=Vorn Messages https://example.com/b \u2014 started",
                       "open google-chrome \u2014 not launched \u2014 google-chrome is not installed",
                   }));
}

}  // namespace
}  // namespace vorn::test
