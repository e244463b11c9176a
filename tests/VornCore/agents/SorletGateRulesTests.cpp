// The keychain-tool gate's command lines and messages.
#include <gtest/gtest.h>

#include "VornCore/agents/SorletGateRules.h"

namespace vorn {
namespace {

using namespace SorletGateRules;

TEST(SorletGateRules, CommandsAndKeys) {
    EXPECT_EQ(statusArguments({"a", "b"}), (std::vector<std::string>{"config", "status", "a", "b"}));
    EXPECT_EQ(armArguments({"a"}), (std::vector<std::string>{"config", "arm-unattended", "a"}));
    // The names keep the order they were given in, so the same names in another order make a
    // different key.
    EXPECT_EQ(cacheKey({"b", "a"}), "b,a");
    EXPECT_TRUE(wantsTerminal(1, "error: not a tty"));
    // Both signs are needed: a failing exit status and the tty message. A status of 0 settles it
    // whatever the output says.
    EXPECT_FALSE(wantsTerminal(0, "not a tty"));
    EXPECT_FALSE(wantsTerminal(1, "denied"));
}

TEST(SorletGateRules, Messages) {
    struct Case {
        std::vector<std::string> notArmed;
        std::string output, want;
    };
    // With nothing left unarmed, the output is ignored and all the requested names are listed.
    // Otherwise the output is trimmed and follows a dash, which is left out when there is no
    // output. The long case shows the cut at 200 characters, not bytes: 150 + 1 + 49, with the
    // two-byte é counted once.
    const Case cases[] = {
        {{}, "whatever", "armed GH_TOKEN, NPM"},
        {{"NPM"}, "", "not armed: NPM"},
        {{"GH_TOKEN", "NPM"}, "  refused by user \n", "not armed: GH_TOKEN, NPM — refused by user"},
        {{"NPM"}, std::string(150, 'x') + "é" + std::string(100, 'y'),
         "not armed: NPM — " + std::string(150, 'x') + "é" + std::string(49, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(armMessage({"GH_TOKEN", "NPM"}, c.notArmed, c.output), c.want);
}

// A line the tool left without its line end keeps to itself: the error output and the gate's own
// note start lines of their own.
TEST(SorletGateRules, RunOutputKeepsEachPieceOnItsOwnLine) {
    EXPECT_EQ(runOutput("waiting for Touch ID", "", "sorlet timed out after 120 s"),
              "waiting for Touch ID\nsorlet timed out after 120 s");
    // The first piece already ends its line, so no second line feed is added.
    EXPECT_EQ(runOutput("asked\n", "error: keychain item refused", ""), "asked\nerror: keychain item refused");
    EXPECT_EQ(runOutput("", "error: locked\n", "sorlet timed out after 5 s"), "error: locked\nsorlet timed out after 5 s");
    EXPECT_EQ(runOutput("", "", ""), "");
    EXPECT_EQ(runOutput("", "", "sorlet timed out after 5 s"), "sorlet timed out after 5 s");
    // The line feed between the two pieces survives inside the message.
    EXPECT_EQ(armMessage({"NPM"}, {"NPM"}, runOutput("error: refused", "", "sorlet timed out after 120 s")),
              "not armed: NPM \u2014 error: refused\nsorlet timed out after 120 s");
}

}  // namespace
}  // namespace vorn
