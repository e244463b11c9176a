// Snap mode's settings, title fitting and rail names.
#include "VornCore/layout/RailName.h"
#include "VornCore/layout/SnapPlan.h"
#include "VornCore/layout/TitleFit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VornCore/text/UnicodeText.h"

using namespace vorn;

TEST(SnapPlan, ItemsInOrder) {
    const auto items = SnapPlan::items();
    // Stops here on a wrong count, since the lines below index all three items.
    ASSERT_EQ(items.size(), 3u);
    // Values are held as text even when they are booleans or numbers, so the comparison is on
    // exact spelling: "0.001", not a rounded number.
    EXPECT_EQ(items[0], (SnapPlan::Item{"system.windows.animations", "false", "true"}));
    EXPECT_EQ(items[1], (SnapPlan::Item{"system.windows.resize-time", "0.001", "0.2"}));
    EXPECT_EQ(items[2], (SnapPlan::Item{"system.dock.minimize-effect", "scale", "genie"}));
}

// The old value is read from "before" in a JSON object and turned into text. Objects holding a
// "value" are unwrapped however deep they nest. Whatever yields no boolean, number or non-empty
// string gives the fallback.
TEST(SnapPlan, RestoreValue) {
    // Numbers lose a needless fraction, so 1.0 and 1 both read "1". An array around the whole
    // answer, or as the value, is not searched: [{"before": 1}] gives the fallback.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"before": false})", "false"},
        {R"({"before": true})", "true"},
        {R"({"before": 0.2})", "0.2"},
        {R"({"before": 1})", "1"},
        {R"({"before": 1.0})", "1"},
        {R"({"before": "genie"})", "genie"},
        {R"({"before": {"value": "genie"}})", "genie"},
        {R"({"before": {"value": {"value": 0.001}}})", "0.001"},
        {R"({"before": {"other": 1}})", "DEFAULT"},
        {R"({"after": 1})", "DEFAULT"},
        {R"({"before": ""})", "DEFAULT"},
        {R"({"before": [1]})", "DEFAULT"},
        {R"({"before": null})", "DEFAULT"},
        {R"([{"before": 1}])", "DEFAULT"},
        {"not json", "DEFAULT"},
        {"", "DEFAULT"},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(SnapPlan::restoreValue(json, "DEFAULT"), expected) << json;
}

// Whether one run changed its setting: a verdict counts unless it says the change was refused or did
// not take; without one, the tool's own trouble, or what was wrong with its answer.
TEST(SnapPlan, FailureOfARun) {
    struct Case {
        const char* answer;
        const char* problem;
        // Empty means the run succeeded; otherwise it holds the message.
        std::optional<std::string> failure;
    };
    // The "ok" row carries a problem too and still succeeds, because a verdict outranks the exit
    // status. The reason in parentheses appears only when the answer has a "why". A verdict that
    // is not a string, such as 3, counts as none.
    const Case cases[] = {
        {R"({"verdict":"verified","before":false})", "", std::nullopt},
        {R"({"verdict":"ok"})", "kesp exited with status 1", std::nullopt},
        {R"({"verdict":"refused","why":"not-runnable"})", "", "kesp refused (not-runnable)"},
        {R"({"verdict":"mismatched"})", "", "kesp mismatched"},
        {"", "kesp gave no answer within 10 s", "kesp gave no answer within 10 s"},
        {"", "kesp is not installed at /x/kesp", "kesp is not installed at /x/kesp"},
        {"", "", "kesp answered nothing"},
        {"Traceback (most recent call last)", "", "kesp's answer is not JSON"},
        {R"({"before":"genie"})", "", "kesp's answer holds no verdict"},
        {R"({"verdict":3})", "", "kesp's answer holds no verdict"},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapPlan::failure(c.answer, c.problem), c.failure) << c.answer;
    EXPECT_EQ(SnapPlan::verdict(R"({"verdict":"verified"})"), "verified");
    // An unreadable answer gives a placeholder here, while failure() says what was wrong with it.
    EXPECT_EQ(SnapPlan::verdict("not json"), "?");
}

TEST(SnapPlan, DeeplyWrappedValueIsReadWithoutRecursion) {
    std::string json = R"({"before": )";
    // Deep enough that a reader using one stack frame per level could exhaust the stack.
    const int depth = 100000;
    for (int i = 0; i < depth; ++i) json += R"({"value": )";
    json += "\"x\"";
    // One brace closes each wrapper; the brace added next closes the outer object.
    json += std::string(depth, '}');
    json += "}";
    // The reader may refuse such nesting; either way the answer is a value, not a crash.
    const std::string got = SnapPlan::restoreValue(json, "DEFAULT");
    EXPECT_TRUE(got == "x" || got == "DEFAULT") << got;
}

namespace {

// Every user-perceived character is 1 unit wide per point of size, the ellipsis too.
struct FakeMeasure {
    // Not owned. Copies of the measure share the same vector, so the sizes are recorded even if
    // the measure is passed by value. Null turns recording off.
    std::vector<double>* sizesTried = nullptr;
    double operator()(std::string_view text, double size) const {
        // Repeated measurements at one size, as when a cut is being searched for, are recorded
        // once, so the list shows the order of sizes and not the number of calls.
        if (sizesTried && (sizesTried->empty() || sizesTried->back() != size)) sizesTried->push_back(size);
        // Counts characters and not bytes: the ellipsis is three bytes in UTF-8 but one unit wide
        // here.
        return static_cast<double>(UnicodeText::characterCount(text)) * size;
    }
};

}  // namespace

TEST(TitleFit, NoWidthOrEmptyTitle) {
    // Without room there is no shrinking: the text is empty and the size is still the largest one.
    EXPECT_EQ(TitleFit::fit("Title", 0, 20, 14, 2, FakeMeasure{}), (TitleFit::Result{"", 20}));
    EXPECT_EQ(TitleFit::fit("", 100, 20, 14, 2, FakeMeasure{}), (TitleFit::Result{"", 20}));
}

TEST(TitleFit, FitsAtLargestSize) {
    // 3 characters at 20 are exactly 60, so a title as wide as the space counts as fitting.
    const auto r = TitleFit::fit("abc", 60, 20, 14, 2, FakeMeasure{});
    EXPECT_EQ(r, (TitleFit::Result{"abc", 20}));
    EXPECT_FALSE(r.elided());
}

// The arguments after the title are the width, the largest size, the floor, the step and the
// measure.
TEST(TitleFit, ShrinksByStepsDownToTheFloor) {
    std::vector<double> tried;
    // 10 characters: 140 at 14 still too wide for 100, so every size down to the floor is tried.
    const auto r = TitleFit::fit("abcdefghij", 100, 20, 14, 2, FakeMeasure{&tried});
    EXPECT_EQ(tried, (std::vector<double>{20, 18, 16, 14}));
    EXPECT_EQ(r.size, 14);
    // 7 characters × 14 = 98 fit; with the ellipsis 6 characters + "…" = 98.
    EXPECT_EQ(r.text, "abcdef\u2026");
    EXPECT_TRUE(r.elided());

    tried.clear();
    TitleFit::fit("abcdefghij", 100, 20, 14, 2.5, FakeMeasure{&tried});
    // After 15 the next step would be 12.5, below the floor of 14. The floor itself is not tried
    // when the steps miss it.
    EXPECT_EQ(tried, (std::vector<double>{20, 17.5, 15}));

    // Fits at an intermediate size.
    EXPECT_EQ(TitleFit::fit("abcdef", 100, 20, 14, 2, FakeMeasure{}), (TitleFit::Result{"abcdef", 16}));
}

// In the second case four accented characters need 40 of the 30 available. Two of them and the
// ellipsis make exactly 30, although each is two code points.
TEST(TitleFit, CutDropsTrailingSpacesAndKeepsClusters) {
    // At size 10 in width 50, "ab  " + "…" (5 characters, 50) is the longest cut that fits; its
    // trailing spaces go before the ellipsis.
    EXPECT_EQ(TitleFit::fit("ab   cdef", 50, 10, 10, 1, FakeMeasure{}), (TitleFit::Result{"ab\u2026", 10}));
    // "e" + combining acute is one character and is never split.
    EXPECT_EQ(TitleFit::fit("e\u0301e\u0301e\u0301e\u0301", 30, 10, 10, 1, FakeMeasure{}),
              (TitleFit::Result{"e\u0301e\u0301\u2026", 10}));
}

TEST(TitleFit, NothingFitsGivesEmptyNotEllipsis) {
    // "a" and the ellipsis need 20 of the 15 available. The ellipsis alone would fit at 10, but it
    // is not shown without any of the title.
    EXPECT_EQ(TitleFit::fit("abc", 15, 10, 10, 1, FakeMeasure{}), (TitleFit::Result{"", 10}));
    // The longest cut is two spaces and the ellipsis, 30 wide. Dropping the spaces leaves no title
    // text, so the result is empty again.
    EXPECT_EQ(TitleFit::fit("   abc", 30, 10, 10, 1, FakeMeasure{}), (TitleFit::Result{"", 10}));
}

// A step of zero would repeat the same size for ever and a negative one would grow it, so neither
// may drive the loop towards the floor.
TEST(TitleFit, NonPositiveStepTriesOnlyTheLargestSize) {
    std::vector<double> tried;
    const auto r = TitleFit::fit("abcdefghij", 100, 20, 14, 0, FakeMeasure{&tried});
    EXPECT_EQ(tried, (std::vector<double>{20}));
    // The title is too wide at 20, yet the size stays there and the floor of 14 is not used.
    EXPECT_EQ(r.size, 20);
    tried.clear();
    TitleFit::fit("abcdefghij", 100, 20, 14, -2, FakeMeasure{&tried});
    EXPECT_EQ(tried, (std::vector<double>{20}));
}

TEST(RailName, ShortNames) {
    // Outer spaces go, and " - lead - tail" is cut at its second dash, not its first. A cut that
    // would leave nothing is not made, so ": only" stays whole, and a blank title comes back with
    // its spaces.
    const std::pair<const char*, const char*> cases[] = {
        {"Inbox \u2014 Mail", "Inbox"},
        {"a | b - c", "a | b"},
        {"Doc \u2013 Pages", "Doc"},
        {"Song \u00B7 Artist", "Song"},
        {"Project: notes", "Project"},
        {"  Editor  ", "Editor"},
        {"Trailing \u2014", "Trailing"},
        {": only", ": only"},
        {" - lead - tail", "- lead"},
        {"   ", "   "},
        {"", ""},
        {"Plain", "Plain"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RailName::shortName(in), out) << in;
}

TEST(RailName, RowsOfOneApplicationReadByTheirTitlesOthersByTheApplication) {
    struct Case {
        const char* name;
        // Each row is the application's name, then the window's title.
        std::vector<RailName::Row> rows;
        std::vector<std::string> expected;
    };
    // Rows are grouped by application name and keep their order. A blank title still counts as a
    // sibling: "vim notes" is named by its title although the other XTerm row has none to show.
    const Case cases[] = {
        {"one window each", {{"XTerm", "me@box: ~"}, {"Xlogo", "xlogo"}}, {"XTerm", "Xlogo"}},
        {"two xterms", {{"XTerm", "me@box: ~"}, {"XTerm", "make -j3"}, {"Xlogo", "xlogo"}}, {"me@box: ~", "make -j3", "Xlogo"}},
        {"an untitled sibling keeps the application's name",
         {{"XTerm", "  "}, {"XTerm", "vim notes"}},
         {"XTerm", "vim notes"}},
        {"nothing listed", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(RailName::rowNames(c.rows), c.expected) << c.name;
}
