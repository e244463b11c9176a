/*
 * Checks how a typed action name is resolved against the list of hotkey actions: a match yields
 * the name in its listed spelling, anything else a reason plus the valid names, which refusalText
 * joins into one message.
 */
#include <gtest/gtest.h>

#include "VornCore/control/DoVerb.h"
#include "VornCore/hotkeys/HotkeyAction.h"

namespace vorn {
namespace {

std::vector<std::string> actionNames() {
    std::vector<std::string> names;
    for (auto a : Hotkeys::rawCases(Hotkeys::Action{})) names.emplace_back(Hotkeys::caseName(a));
    return names;
}

TEST(DoVerb, ResolveTable) {
    auto names = actionNames();
    // An added or removed action changes this count and the 64 below, which is one less because
    // quit exists but may not be run from here.
    ASSERT_EQ(names.size(), 65u);
    struct Case {
        std::string typed;
        bool runs;
        std::string nameOrReason;
    };
    // Blanks and tabs around the name are trimmed and case is ignored, yet an unknown name is
    // echoed in the reason as typed.
    const Case cases[] = {
        {"retile", true, "retile"},
        {"  retile\t", true, "retile"},
        {"Retile", true, "retile"},
        {"TOGGLELAYOUT", true, "toggleLayout"},
        {"moveDown2", true, "moveDown2"},
        {"QUIT", false, "quit is hotkey and menu only"},
        {" quit ", false, "quit is hotkey and menu only"},
        {"fly", false, "no action fly"},
        {"retile\n", false, "no action retile\n"},  // line breaks are not trimmed
        {"", false, "no action "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = DoVerb::resolve(c.typed, names);
        EXPECT_EQ(r.kind == DoVerb::Resolution::Kind::run, c.runs);
        EXPECT_EQ(c.runs ? r.name : r.reason, c.nameOrReason);
        if (!c.runs) {
            // Has to stop the test on a mismatch, since front and back need a list that is not
            // empty.
            ASSERT_EQ(r.valid.size(), 64u);
            EXPECT_EQ(r.valid.front(), "bridge");
            EXPECT_EQ(r.valid.back(), "wsPrev");
            EXPECT_TRUE(std::is_sorted(r.valid.begin(), r.valid.end()));
        }
    }
    auto quit = DoVerb::resolve("QUIT", names);
    std::string text = DoVerb::refusalText(quit);
    // Finding the text at position 0 makes this a check of the prefix only.
    EXPECT_EQ(text.rfind("quit is hotkey and menu only \u2014 valid: bridge ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 7), " wsPrev");
}

}  // namespace
}  // namespace vorn
