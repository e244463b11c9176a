// The X11 desk asleep while the screen saver runs: `xset s activate` starts the server's saver, the
// desk hears it through the saver's notice and rests; a key typed ends the saver, and the desk wakes.
// While it sleeps its health pass asks how long since the last key or move of the pointer: the answer
// comes from the input the desk heard, and the key that ended the saver is the one it wakes to.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorn::test
