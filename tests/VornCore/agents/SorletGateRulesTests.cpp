// The keychain-tool gate's command lines and messages.
#include <gtest/gtest.h>

#include "VornCore/agents/SorletGateRules.h"

namespace vorn {
namespace {

using namespace SorletGateRules;

TEST(SorletGateRules, CommandsAndKeys) {
    EXPECT_EQ(statusArguments({"a", "b"}), (std::vector<std::string>{"config", "status", "a", "b"}));
    EXPECT_EQ(armArguments({"a"}), (std::vector<std::string>{"config", "arm-unattended", "a"}));
    EXPECT_EQ(cacheKey({"b", "a"}), "b,a");
    EXPECT_TRUE(wantsTerminal(1, "error: not a tty"));
    EXPECT_FALSE(wantsTerminal(0, "not a tty"));
    EXPECT_FALSE(wantsTerminal(1, "denied"));
}

TEST(SorletGateRules, Messages) {
    struct Case {
        std::vector<std::string> notArmed;
        std::string output, want;
    };
    const Case cases[] = {
        {{}, "whatever", "armed GH_TOKEN, NPM"},
        {{"NPM"}, "", "not armed: NPM"},
        {{"GH_TOKEN", "NPM"}, "  refused by user \n", "not armed: GH_TOKEN, NPM — refused by user"},
        {{"NPM"}, std::string(150, 'x') + "é" + std::string(100, 'y'),
         "not armed: NPM — " + std::string(150, 'x') + "é" + std::string(49, 'y')},
    };
    for (const auto& c : cases) EXPECT_EQ(armMessage({"GH_TOKEN", "NPM"}, c.notArmed, c.output), c.want);
}

}  // namespace
}  // namespace vorn
