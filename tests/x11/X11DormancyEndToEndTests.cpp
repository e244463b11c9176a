// The X11 desk asleep while the screen saver runs: `xset s activate` starts the server's saver, the
// desk hears it through the saver's notice and rests; a key typed ends the saver, and the desk wakes.
// While it sleeps its health pass asks how long since the last key or move of the pointer: the answer
// comes from the input the desk heard, and the key that ended the saver is the one it wakes to.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using X11Dormancy = VornOnXvfb;

TEST_F(X11Dormancy, TheScreenSaverPutsTheDeskToSleepAndAKeyWakesIt) {
    ASSERT_TRUE(startVornOnServer()) << log();
    auto logged = [&](const std::string& line) { return log().find(line) != std::string::npos; };
    ASSERT_TRUE(within(30, [&] { return logged("managing "); })) << log();
    ASSERT_TRUE(runToEnd({"xset", "s", "activate"})) << "xset (scripts/setup installs x11-xserver-utils)";
    EXPECT_TRUE(within(20, [&] { return logged("dormant: com.apple.screensaver.didstart"); })) << log();
    EXPECT_FALSE(logged("awake: ")) << "asleep until someone comes back\n" << log();
    // Someone at the keyboard: the server ends its saver, and the desk wakes.
    chord({'a'});
    EXPECT_TRUE(within(20, [&] { return logged("awake: "); })) << log();
}

// The console's window as the driver's `chrome` command counts its paints (-1: not there).
int64_t consolePaints(const json& chrome) {
    if (chrome.is_object() && chrome["windows"].is_array())
        for (auto& w : chrome["windows"])
            if (w["what"] == "ConsoleWindow") return w["paints"].get<int64_t>();
    return -1;
}

// The clock's "HH:MM" for a moment of the wall clock, in this machine's time zone.
std::string clockAt(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

// A display with the saver over it shows no one anything: while the saver runs the console is not
// painted again (its clock, the data panel's beat and the readouts stand still, with the machine not
// read), and the key that ends the saver brings the console back, painted afresh with the time of now.
TEST_F(X11Dormancy, NothingIsPaintedWhileTheSaverRunsAndTheWakeShowsTheTimeOfNow) {
    ASSERT_TRUE(startVornOnServer()) << log();
    auto logged = [&](const std::string& line) { return log().find(line) != std::string::npos; };
    auto paints = [&] { return consolePaints(ask({{"cmd", "chrome"}})); };
    ASSERT_TRUE(within(30, [&] { return logged("managing "); })) << log();
    const int64_t first = paints();
    ASSERT_GE(first, 0) << ask({{"cmd", "chrome"}}).dump();
    ASSERT_TRUE(within(30, [&] { return paints() > first + 2; })) << "the console's beat paints it while awake";

    ASSERT_TRUE(runToEnd({"xset", "s", "activate"})) << "xset (scripts/setup installs x11-xserver-utils)";
    const std::string notRead = "metrics: no readout on screen \u2014 the machine is not read";
    ASSERT_TRUE(within(20, [&] { return logged("dormant: com.apple.screensaver.didstart") && logged(notRead); })) << log();
    // Awake, the data panel's beat paints the console every second; resting, at most one paint the
    // last beat marked (or the start-up's last animation frames) may still go out. Asked over stretches
    // of three of the beat's seconds until one passes with at most that one.
    int64_t resting = paints(), over = -1;
    EXPECT_TRUE(within(30, [&] {
        const int64_t before = paints();
        const auto stretch = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        within(10, [&] { return std::chrono::steady_clock::now() >= stretch; });
        resting = paints();
        over = resting - before;
        return over <= 1;
    })) << "painted " << over << " times in three seconds while the saver ran";

    chord({'a'});
    ASSERT_TRUE(within(20, [&] { return logged("awake: "); })) << log();
    EXPECT_TRUE(within(20, [&] { return paints() > resting + 1; })) << "the console is painted again on the wake";
    // The clock shows the minute of now (or the one just before, across a minute's turn).
    EXPECT_TRUE(within(20, [&] {
        const auto now = std::chrono::system_clock::now();
        for (auto& w : ask({{"cmd", "texts"}}).value("windows", json::array()))
            if (w.value("title", "") == "VORN\u00B7CONSOLE")
                for (auto& t : w.value("texts", json::array()))
                    if (const std::string text = t.value("text", "");
                        text == clockAt(now) || text == clockAt(now - std::chrono::minutes(1)))
                        return true;
        return false;
    })) << ask({{"cmd", "texts"}}).dump();
    EXPECT_TRUE(screenshot("awake-after-the-saver").isValid());
}

}  // namespace
}  // namespace vorn::test
