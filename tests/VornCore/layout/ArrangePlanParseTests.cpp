// Reading arrange plans: the grammar and every refusal text.
#include "VornCore/layout/ArrangePlan.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorn;

namespace {

// Gives the refusal text, or a marker no refusal uses, so a plan accepted by mistake shows up as a
// readable mismatch. Returning std::string also makes the comparison with a C string go by content
// rather than by pointer.
std::string refusalOf(std::string_view text) {
    const auto plan = ArrangePlan::parse(text);
    return plan ? std::string("<accepted>") : plan.error().description;
}

}  // namespace

TEST(ArrangePlanParse, Refusals) {
    // Broken JSON and valid JSON that is not an object share one text. Numbers are not coerced
    // from strings or booleans, and 2.5 is refused rather than rounded. In the shape, "11" is one
    // token, not two columns. Messages repeat the key as the plan spelled it, so "center" is
    // refused as center.
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "plan must be a JSON object"},
        {"42", "plan must be a JSON object"},
        {"\"text\"", "plan must be a JSON object"},
        {"centre: safari", "plan must be a JSON object"},
        {"", "plan must be a JSON object"},
        {R"({"workspace": 0})", "workspace must be 1\u20139"},
        {R"({"workspace": 10})", "workspace must be 1\u20139"},
        {R"({"workspace": "3"})", "workspace must be 1\u20139"},
        {R"({"workspace": 2.5})", "workspace must be 1\u20139"},
        {R"({"workspace": true})", "workspace must be 1\u20139"},
        {R"({"layout": "mastercentre"})", "layout must be \"master-centre\" or \"dwindle\""},
        {R"({"layout": 1})", "layout must be \"master-centre\" or \"dwindle\""},
        {R"({"shape": "2 | 11 | 2"})", "shape: expected e.g. \"2 | 1 1 | 2\""},
        {R"({"shape": 3})", "shape: expected e.g. \"2 | 1 1 | 2\""},
        {R"({"centre": "safari"})", "centre must be a list of selectors"},
        {R"({"center": {}})", "center must be a list of selectors"},
        {R"({"left": ["a", ["b"]]})", "left: selectors are strings or window ids"},
        {R"({"right": [{"app": "b"}]})", "right: selectors are strings or window ids"},
        {R"({"float": [1.5]})", "float: selectors are strings or window ids"},
        {R"({"float": [null]})", "float: selectors are strings or window ids"},
        {R"({"park": ["safari"]})", "park must map selector \u2192 workspace"},
        {R"({"park": {"safari": 0}})", "park.safari: workspace must be 1\u20139"},
        {R"({"park": {"safari": "2"}})", "park.safari: workspace must be 1\u20139"},
        {R"({"persist": 1})", "persist must be true/false"},
        {R"({"persist": "true"})", "persist must be true/false"},
        // The first failing step decides: keys before values, workspace before layout.
        {R"({"workspace": 0, "layout": "x"})", "workspace must be 1\u20139"},
        {R"({"layout": "x", "persist": 3})", "layout must be \"master-centre\" or \"dwindle\""},
        {R"({"park": 5, "centre": 5})", "centre must be a list of selectors"},
        {R"({"workspace": 0, "colour": 1})", "unknown plan key 'colour'"},
    };
    for (const auto& [text, refusal] : cases) EXPECT_EQ(refusalOf(text), refusal) << text;
}

TEST(ArrangePlanParse, SeveralUnknownKeysNameOne) {
    // Either name will do, because the order in which keys are visited is not part of the
    // contract. The bad workspace must not be reported, since unknown keys are checked first.
    const std::string r = refusalOf(R"({"zeta": 1, "alpha": 2, "workspace": 99})");
    EXPECT_TRUE(r == "unknown plan key 'zeta'" || r == "unknown plan key 'alpha'") << r;
}

TEST(ArrangePlanParse, EmptyObjectIsTheEmptyPlan) {
    const auto plan = ArrangePlan::parse("{}");
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, ArrangePlan{});
    EXPECT_EQ(ArrangePlan::parse("  { }\n").value(), ArrangePlan{});
}

TEST(ArrangePlanParse, FullPlan) {
    // Uses every key at once, with spellings that parsing must normalise: a layout in mixed case
    // without its hyphen, a shape with uneven spacing, and a window id given as a number.
    const auto plan = ArrangePlan::parse(R"({
        "workspace": 9, "layout": "MasterCenter", "shape": "2|1  1|2",
        "centre": ["safari", 4711], "left": ["bundle:com.apple.Terminal"], "right": ["title:/logs?/"],
        "float": ["+12"], "park": {"slack": 3, "mail": 9}, "persist": true})");
    // The error is read only when the assertion fails, because gtest evaluates the streamed part
    // on failure alone.
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->workspace, 9);
    EXPECT_EQ(plan->layout, "master-centre");
    EXPECT_EQ(plan->shape, "2 | 1 1 | 2");
    // Numeric ids are stored as decimal text, so a selector list has one element type and
    // resolving tells ids from names later.
    EXPECT_EQ(plan->centre, (std::vector<std::string>{"safari", "4711"}));
    EXPECT_EQ(plan->left, (std::vector<std::string>{"bundle:com.apple.Terminal"}));
    EXPECT_EQ(plan->right, (std::vector<std::string>{"title:/logs?/"}));
    // The JSON key "float" lands in floats, as float is a reserved word in C++.
    EXPECT_EQ(plan->floats, (std::vector<std::string>{"+12"}));
    EXPECT_EQ(plan->park, (std::map<std::string, int>{{"mail", 9}, {"slack", 3}}));
    EXPECT_TRUE(plan->persist);
}

// Case, the hyphen and the centre/center spelling are all folded into one stored name, so later
// code has to compare against just two values.
TEST(ArrangePlanParse, LayoutSpellings) {
    const std::pair<const char*, const char*> cases[] = {
        {"Dwindle", "dwindle"},         {"DWINDLE", "dwindle"},
        {"master-centre", "master-centre"}, {"Master-Center", "master-centre"},
        {"mastercenter", "master-centre"},
    };
    for (const auto& [given, stored] : cases) {
        // The pieces join into a complete object, for example {"layout": "Dwindle"}.
        const auto plan = ArrangePlan::parse(std::string(R"({"layout": ")") + given + "\"}");
        ASSERT_TRUE(plan) << given;
        EXPECT_EQ(plan->layout, stored);
    }
}

TEST(ArrangePlanParse, CentreAndCenter) {
    // The two spellings are alternatives and their lists are not merged. A non-empty "center"
    // wins, while an empty one leaves the "centre" list in place.
    EXPECT_EQ(ArrangePlan::parse(R"({"centre": ["a"], "center": []})")->centre, (std::vector<std::string>{"a"}));
    EXPECT_EQ(ArrangePlan::parse(R"({"centre": ["a"], "center": ["b"]})")->centre, (std::vector<std::string>{"b"}));
    EXPECT_EQ(ArrangePlan::parse(R"({"centre": [], "center": ["b"]})")->centre, (std::vector<std::string>{"b"}));
    // A whole number written with a fraction part counts as an integer, unlike the refused 2.5.
    EXPECT_EQ(ArrangePlan::parse(R"({"workspace": 4.0})")->workspace, 4);
}

TEST(ArrangePlanParse, TitlePatternsThatCannotRunAreRefusedByName) {
    // The limit applies to the pattern between the slashes: the 300 letters are counted, the
    // title:/ prefix and closing slash are not.
    const std::string longPattern = "title:/" + std::string(300, 'a') + "/";
    EXPECT_EQ(refusalOf(R"({"centre": [")" + longPattern + "\"]}"),
              "centre: title pattern too long (300 bytes, at most 256)");
    // rfind with position 0 tests for a prefix. The text after it comes from the regex engine and
    // may differ between libraries, so it is not compared.
    EXPECT_EQ(refusalOf(R"({"float": ["title:/(unclosed/"]})").rfind("float: title pattern does not compile (", 0),
              0u);
    // A park selector is itself a JSON key, so the refusal names it after "park." to show which
    // entry failed. The range z-a is reversed and cannot compile.
    EXPECT_EQ(refusalOf(R"({"park": {"title:/[z-a]/": 2}})").rfind("park.title:/[z-a]/: title pattern does not compile", 0),
              0u);
    // A pattern of exactly the limit is accepted.
    EXPECT_TRUE(ArrangePlan::parse(R"({"centre": ["title:/)" + std::string(256, 'a') + "/\"]}"));
}

TEST(ArrangePlanParse, ParseThenResolve) {
    // Covers the path from text to window ids: "code" finds the application Code regardless of
    // case, "4" is taken as a window id, and "mail" carries its workspace 2 through to the parked
    // window 6.
    const auto plan = ArrangePlan::parse(R"({"centre": ["code"], "right": ["4"], "park": {"mail": 2}})");
    ASSERT_TRUE(plan);
    const std::vector<ArrangeWindow> windows{
        {4, "Terminal", std::nullopt, "zsh", false},
        {5, "Code", "com.microsoft.VSCode", "main.cpp", true},
        {6, "Mail", "com.apple.mail", "Inbox", false},
    };
    const auto r = plan->resolve(windows);
    EXPECT_EQ(r.centre, (std::vector<WindowID>{5}));
    EXPECT_EQ(r.right, (std::vector<WindowID>{4}));
    EXPECT_EQ(r.park, (std::map<WindowID, int>{{6, 2}}));
    // Each selector found a window, so nothing is left over to report.
    EXPECT_TRUE(r.unmatched.empty());
}
