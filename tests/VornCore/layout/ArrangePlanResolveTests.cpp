// Matching an arrange plan's selectors against live windows.
#include "VornCore/layout/ArrangePlan.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;

namespace {

ArrangeWindow win(WindowID id, std::string app, std::optional<std::string> bundle = std::nullopt,
                  std::optional<std::string> title = std::nullopt) {
    return ArrangeWindow{id, std::move(app), std::move(bundle), std::move(title), false};
}

const std::vector<ArrangeWindow> kDesk{
    win(10, "Safari", "com.apple.Safari", "GitHub — Pull requests"),
    win(11, "Safari", "com.apple.Safari", "Docs"),
    win(12, "Terminal", "com.apple.Terminal", "npm install — zsh"),
    win(13, "Slack", std::nullopt, "general"),
    win(14, "VORN\u00B7TV", std::nullopt, std::nullopt),
    win(15, "4711", std::nullopt, "an app named like a number"),
    win(16, "Safari Technology Preview", "com.apple.SafariTechnologyPreview", "Blank"),
};

}  // namespace

TEST(ArrangePlanMatch, SelectorForms) {
    struct Case {
        const char* selector;
        std::set<WindowID> taken;
        std::optional<WindowID> expected;
    };
    const Case cases[] = {
        {"12", {}, 12},
        {"+12", {}, 12},
        {"12", {12}, std::nullopt},           // taken: no other rule is tried
        {"4711", {}, std::nullopt},           // a number names a window, never an application
        {"99999999999", {}, std::nullopt},    // beyond 32 bits: read as an application name
        {"bundle:com.apple.Safari", {}, 10},
        {"bundle:com.apple.Safari", {10}, 11},
        {"bundle:com.apple.safari", {}, std::nullopt},
        {"title:/pull/", {}, 10},
        {"title:/^DOCS$/", {}, 11},
        {"title:/install/", {}, 12},
        {"title:/(/", {}, std::nullopt},      // does not compile: matches nothing
        {"title://", {}, std::nullopt},       // eight characters: an application name
        {"safari", {}, 10},
        {"SAFARI", {10, 11}, 16},             // no exact name left: prefix
        {"safari technology preview", {}, 16},
        {"saf", {}, 10},
        {"dovar\u00B7tv", {}, 14},
        {"DOVAR\u00B7TV", {}, 14},
        {"vorn", {}, 14},
        {"", {}, 10},                          // the empty selector names the first free window
        {"", {10, 11, 12}, 13},
        {"firefox", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArrangePlan::match(c.selector, kDesk, c.taken), c.expected) << "'" << c.selector << "'";
    }
}

TEST(ArrangePlanMatch, ExactNameBeforeAnEarlierPrefix) {
    const std::vector<ArrangeWindow> windows{win(1, "Safari Technology Preview"), win(2, "Safari")};
    EXPECT_EQ(ArrangePlan::match("safari", windows, {}), 2u);
}

TEST(ArrangePlanMatch, CatastrophicPatternGivesUpInsteadOfFreezing) {
    const std::vector<ArrangeWindow> windows{
        win(1, "A", std::nullopt, std::string(40, 'a') + "!"),
        win(2, "B", std::nullopt, std::string(40, 'a') + "!"),
        win(3, "C", std::nullopt, "aaa"),
    };
    // Exponential backtracking on every title; the search runs out of time on the first and the
    // selector ends there.
    EXPECT_EQ(ArrangePlan::match("title:/^(a+)+$/", windows, {}), std::nullopt);
    // The same pattern on a title it can settle quickly still matches.
    EXPECT_EQ(ArrangePlan::match("title:/^(a+)+$/", windows, {1, 2}), 3u);
}

TEST(ArrangePlanResolve, OrderTakenSetAndUnmatched) {
    ArrangePlan plan;
    plan.centre = {"safari", "safari"};
    plan.left = {"terminal", "slack"};
    plan.right = {"slack"};
    plan.floats = {"firefox", "12"};
    plan.park = {{"vorn", 3}, {"4711", 2}, {"bundle:com.apple.SafariTechnologyPreview", 9}};
    const auto r = plan.resolve(kDesk);
    EXPECT_EQ(r.centre, (std::vector<WindowID>{10, 11}));  // two equal selectors name two windows
    EXPECT_EQ(r.right, (std::vector<WindowID>{13}));         // right before left
    EXPECT_EQ(r.left, (std::vector<WindowID>{12}));
    EXPECT_EQ(r.floats, (std::vector<WindowID>{}));
    EXPECT_EQ(r.park, (std::map<WindowID, int>{{14, 3}, {16, 9}}));
    // Tried in order: left's "slack" after right took it, float's selectors, then park's "4711".
    EXPECT_EQ(r.unmatched, (std::vector<std::string>{"slack", "firefox", "12", "4711"}));
}

TEST(ArrangePlanResolve, ParkSelectorsComeLastInSortedOrder) {
    ArrangePlan plan;
    plan.park = {{"safari", 2}, {"bundle:com.apple.Safari", 4}};
    plan.floats = {"10"};
    const auto r = plan.resolve(kDesk);
    EXPECT_EQ(r.floats, (std::vector<WindowID>{10}));
    // "bundle:…" sorts before "safari" and takes 11; "safari" then finds the preview by prefix.
    EXPECT_EQ(r.park, (std::map<WindowID, int>{{11, 4}, {16, 2}}));
}

TEST(ArrangePlanResolve, NamedCollectsEveryPlacedWindow) {
    ArrangePlan::Resolved r;
    r.centre = {3};
    r.floats = {5};
    r.park = {{7, 2}};
    EXPECT_EQ(r.named(), (std::set<WindowID>{3, 5, 7}));
    EXPECT_TRUE(ArrangePlan{}.resolve(kDesk).named().empty());
}

TEST(ArrangePlanResolve, SlowPatternsShareOneBudgetPerPlan) {
    const std::vector<ArrangeWindow> windows{
        win(1, "A", std::nullopt, std::string(40, 'a') + "!"),
        win(2, "Terminal", std::nullopt, "aaa"),
    };
    ArrangePlan plan;
    plan.centre.assign(50, "title:/^(a+)+$/");
    plan.floats = {"title:/^a+$/"};
    plan.left = {"terminal"};
    const auto r = plan.resolve(windows);
    // Once the plan's pattern budget is spent, title selectors name nothing; other selectors still do.
    EXPECT_TRUE(r.centre.empty());
    EXPECT_TRUE(r.floats.empty());
    EXPECT_EQ(r.left, (std::vector<WindowID>{2}));
    EXPECT_EQ(r.unmatched.size(), 51u);
    // Alone, the quick pattern finds its window.
    EXPECT_EQ(ArrangePlan::match("title:/^a+$/", windows, {}), 2u);
}
