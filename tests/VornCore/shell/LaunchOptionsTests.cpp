#include "VornCore/shell/LaunchOptions.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct Case {
    std::vector<std::string> args;
    std::optional<std::string> variable;
    DeskBackend desk;
    bool replace;
};

TEST(LaunchOptions, ChoosesTheDeskFromTheOptionBeforeTheVariable) {
    const Case cases[] = {
        {{}, std::nullopt, DeskBackend::simulated, false},
        {{}, "", DeskBackend::simulated, false},
        {{"--desk", "x11"}, std::nullopt, DeskBackend::x11, false},
        {{"--desk=x11", "--replace"}, std::nullopt, DeskBackend::x11, true},
        {{"--replace", "--desk", "x11"}, std::nullopt, DeskBackend::x11, true},
        {{}, "x11", DeskBackend::x11, false},
        {{"--desk", "simulated"}, "x11", DeskBackend::simulated, false},
        {{"--desk", "x11"}, "simulated", DeskBackend::x11, false},
    };
    for (const Case& c : cases) {
        auto parsed = parseLaunchOptions(c.args, c.variable);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->desk, c.desk) << c.args.size();
        EXPECT_EQ(parsed->replace, c.replace) << c.args.size();
    }
}

TEST(LaunchOptions, RefusesWhatItDoesNotKnowWithALineThatSaysWhy) {
    struct Refusal {
        std::vector<std::string> args;
        std::optional<std::string> variable;
        std::string says;
    };
    const Refusal cases[] = {
        {{"--desk"}, std::nullopt, "vorn: --desk needs a value"},
        {{"--desk", "wayland"}, std::nullopt, "vorn: unknown desk 'wayland' (simulated or x11)"},
        {{}, "mac", "vorn: unknown desk 'mac' (simulated or x11) in VORN_DESK_BACKEND"},
        {{"-x"}, std::nullopt, "vorn: unknown option '-x'"},
        {{"--replace"}, std::nullopt, "vorn: --replace is for the X11 desk (--desk x11)"},
    };
    for (const Refusal& c : cases) {
        auto parsed = parseLaunchOptions(c.args, c.variable);
        ASSERT_FALSE(parsed) << c.says;
        EXPECT_EQ(parsed.error().substr(0, c.says.size()), c.says);
    }
}

// With a display there, the first line names the desk that runs and how to get the other; without
// one nothing is said (only the simulated desk can run).
TEST(LaunchOptions, TheFirstLineSaysWhichDeskRunsWhereADisplayIsThere) {
    struct Case {
        const char* what;
        DeskBackend desk;
        std::optional<std::string> display;
        std::optional<std::string> says;
    };
    const Case cases[] = {
        {"simulated with a display", DeskBackend::simulated, ":0",
         "vorn: the simulated desk, whose windows show only in its driver's screenshots (vorn --desk x11 manages the X display :0)"},
        {"x11", DeskBackend::x11, ":3", "vorn: the real desk, managing the X display :3 (vorn --desk simulated runs the simulated desk)"},
        {"no display", DeskBackend::simulated, std::nullopt, std::nullopt},
        {"an empty display", DeskBackend::simulated, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(deskGreeting(c.desk, c.display), c.says);
    }
}

}  // namespace
}  // namespace vorn
