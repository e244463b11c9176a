/*
 * Checks the text side of steering an agent session: reading its mode, spinner word and permission
 * question off the screen, and putting its settings text back after a change. The screen readers
 * favour the lowest match, since newer output stands further down, and give no value when nothing
 * fits. The settings functions work on whole lines of JSON text, so that untouched lines keep
 * their exact form. There an empty result means the edit was refused, which differs from getting
 * the text back unchanged.
 */
#include <gtest/gtest.h>

#include "VornCore/agents/SessionControls.h"
#include "VornCore/text/TextLines.h"

namespace vorn {
namespace {

using namespace SessionControls;
using O = std::optional<std::string>;

std::string lines(std::initializer_list<std::string> ls) { return TextLines::join(std::vector<std::string>(ls), "\n"); }

TEST(SessionControlsLabels, ModesEffortsAndPresses) {
    EXPECT_EQ(label("acceptEdits"), "ACCEPT EDITS");
    EXPECT_EQ(label("bypassPermissions"), "BYPASS");
    EXPECT_EQ(label("dontAsk"), "DON'T ASK");
    EXPECT_EQ(label("plan"), "PLAN");
    EXPECT_EQ(effortLabel("medium"), "MED");
    EXPECT_EQ(effortLabel("xhigh"), "XHIGH");
    // Presses go one way round a cycle of four in which manual is 0, plan 2 and auto 3. From plan
    // to manual is (0 - 2) mod 4 = 2, and from manual to auto is 3, not one step back. A mode
    // outside the cycle can be neither start nor goal, hence no value for bypassPermissions.
    EXPECT_EQ(presses("plan", "manual"), 2);
    EXPECT_EQ(presses("auto", "manual"), 1);
    EXPECT_EQ(presses("manual", "manual"), 0);
    EXPECT_EQ(presses("manual", "auto"), 3);
    EXPECT_EQ(presses("bypassPermissions", "plan"), std::nullopt);
    EXPECT_EQ(presses("plan", "bypassPermissions"), std::nullopt);
    // ESC [ Z is the terminal sequence for Shift+Tab.
    EXPECT_EQ(shiftTab, (Bytes{0x1B, 0x5B, 0x5A}));
    EXPECT_EQ(models.back().alias, "claude-haiku-4-5-20251001");
}

TEST(SessionControlsScreen, ModeFromTheLowestFooterPhrase) {
    // Matching ignores letter case, and the phrase lowest on the screen wins: in the first case
    // "plan mode on" stands above and loses to "Accept Edits On".
    const std::pair<std::string, O> cases[] = {
        {lines({"\u23F5\u23F5 plan mode on", "output", "  Accept Edits On (shift+tab to cycle)"}), "acceptEdits"},
        {lines({"accept edits", "on"}), "acceptEdits"},     // the line feed becomes a space
        {"accept edits  on", std::nullopt},                 // two spaces do not match one
        {"accept\u00A0edits on", "acceptEdits"},            // NO-BREAK SPACE is white space
        {lines({"AUTO MODE ON", "manual mode on"}), "manual"},
        {"nothing here", std::nullopt},
    };
    for (const auto& [screen, expected] : cases) EXPECT_EQ(mode(screen), expected) << screen;
}

TEST(SessionControlsScreen, Spinner) {
    // A match is a leading mark, a space, then a single word that starts with a capital and ends
    // in an ellipsis. Hyphens and accented capitals are accepted. The word may have 24 letters but
    // not 25. The NUL case passes an explicit length to std::string, because a plain literal would
    // end at its first NUL.
    const std::pair<std::string, O> cases[] = {
        {"\u273B Thinking\u2026 (12s \u00B7 esc to interrupt)", "Thinking\u2026"},
        {"   \u00B7 Thinking\u2026 (3s)", "Thinking\u2026"},
        {std::string("\0\0", 2) + "\u00A0* Cogitating\u2026", "Cogitating\u2026"},
        {"\u273B thinking\u2026", std::nullopt},
        {"\u2733 Working on it\u2026", std::nullopt},
        {"\u273B " + std::string(25, 'A') + "\u2026", std::nullopt},
        {"\u273B " + std::string(24, 'A') + "\u2026", std::string(24, 'A') + "\u2026"},
        {"\u273B Thinking", std::nullopt},
        {"\u273B \u2026", std::nullopt},
        {"x Thinking\u2026", std::nullopt},
        {"\u273B Re-reading\u2026", "Re-reading\u2026"},
        {"\u273B \u00C9tude\u2026", "\u00C9tude\u2026"},
        {"\u273B Thinking\u2026\r\n\u23FA Brewing\u2026\u2028done", "Brewing\u2026"},  // the lower one wins
    };
    for (const auto& [screen, expected] : cases) EXPECT_EQ(spinner(screen), expected) << screen;
}

TEST(SessionControlsScreen, PermissionQuestion) {
    // The reason comes from the boxed rows above the question: the side bars are stripped, the
    // repeated "must pass" row is taken once and the rest is joined with blanks. The blank row
    // ends the options, so the Esc hint isn't among them.
    auto p = permission(lines({"Bash command", "\u2502 Reason: the tests \u2502", "\u2502 must pass \u2502",
                               "\u2502 must pass \u2502", "Do you want to proceed?", "\u276F 1. Yes",
                               "  2. Yes, and don't ask again", "  3. No", "", "Esc to cancel"}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->question, "Do you want to proceed?");
    EXPECT_EQ(p->options, (std::vector<std::string>{"Yes", "Yes, and don't ask again", "No"}));
    EXPECT_EQ(p->reason, "Reason: the tests must pass");
}

TEST(SessionControlsScreen, PermissionPassesOverBrokenNumbering) {
    // "Really?" is the lower question, but its numbers jump from 1 to 3, leaving fewer than the
    // two options needed. The search then moves up to "Allow it?". A plain ">" serves as a pointer
    // too.
    auto p = permission(lines({"Allow it?", "> 1. Allow", "  2. Deny", "Really?", "  1. One", "  3. Three"}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->question, "Allow it?");
    EXPECT_EQ(p->options, (std::vector<std::string>{"Allow", "Deny"}));
    EXPECT_EQ(p->reason, "");
    EXPECT_FALSE(permission(lines({"Proceed?", "1. Yes"})));
    EXPECT_FALSE(permission("no question here"));
}

TEST(SessionControlsScreen, ReasonBlockMustBeWithinFiveLines) {
    // The boxed row is five rows above the question here and six in the second screen, where the
    // reason comes back empty but the question is still found.
    auto near = permission(lines({"\u2502 why \u2502", "a", "b", "c", "d", "Go?", "1. Yes", "2. No"}));
    ASSERT_TRUE(near);
    EXPECT_EQ(near->reason, "why");
    auto far = permission(lines({"\u2502 why \u2502", "a", "b", "c", "d", "e", "Go?", "1. Yes", "2. No"}));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->reason, "");
}

TEST(SessionControlsScreen, OptionsAndUnwrap) {
    std::vector<std::string> ls{"Q?", "", "  \u276F 1. A", "  2.B", "", "  3. C"};
    // Once options have begun, a blank line ends them, so C is not read. The blank after the
    // number's dot is optional, as "2.B" shows.
    EXPECT_EQ(options(0, ls), (std::vector<std::string>{"A", "B"}));  // blank before the first is skipped
    // A bare "1." is an option with an empty label, and "02." counts as 2. A blank between number
    // and dot isn't accepted, so the list stops there.
    EXPECT_EQ(options(0, {"Q?", "1.", "02. x", "3 . y"}), (std::vector<std::string>{"", "x"}));
    // Wrapped lines are joined with a blank, while a bullet or a short label such as "Note:"
    // starts a new line. An item repeated directly after itself is kept once, and the double blank
    // after "Note:" survives.
    EXPECT_EQ(unwrap({"Reason: a", "b", "- item", "- item", "\u2022 dot", "Note:  c", "d"}),
              "Reason: a b\n- item\n\u2022 dot\nNote:  c d");
    EXPECT_EQ(unwrap({"A very long label here: x", "y"}), "A very long label here: x y");
    EXPECT_EQ(unwrap({}), "");
}

// The nested model comes before the top-level one, so a plain search for the key would hit the
// wrong line. The top-level model is the last property and has no comma, which the removal test
// relies on.
const std::string kSettings = lines({"{", "  \"env\": {", "    \"model\": \"nested\"", "  },",
                                     "  \"effortLevel\": \"high\",", "  \"model\": \"opus\"", "}"});

TEST(SessionControlsSettings, EffortRestore) {
    std::string changed = kSettings;
    changed.replace(changed.find("high"), 4, "low");
    // The first argument is the text from before, the second the text as it is now. Only the
    // effort value may differ between them.
    EXPECT_EQ(restoreEffort(kSettings, changed), kSettings);
    EXPECT_EQ(restoreEffort(kSettings, kSettings), kSettings);
    std::string other = kSettings;
    other.replace(other.find("opus"), 4, "haiku");
    // Here the model changed as well. Putting the old text back would undo that change, so the
    // result is no value; one extra line feed at the end is enough for the same refusal.
    EXPECT_EQ(restoreEffort(kSettings, other), std::nullopt);
    EXPECT_EQ(restoreEffort(kSettings, kSettings + "\n"), std::nullopt);
}

TEST(SessionControlsSettings, ModelLineIsTheTopLevelOne) {
    // The line is returned whole, with its indent and any trailing comma, so that it can later be
    // put back as it was.
    EXPECT_EQ(modelLine(kSettings), "  \"model\": \"opus\"");
    EXPECT_EQ(modelLine(lines({"{", "  \"env\": {\"model\": \"x\"}", "}"})), std::nullopt);
    // The brace inside the string must not count as nesting, or the model line after it would seem
    // to lie one level deeper.
    EXPECT_EQ(modelLine(lines({"{", "  \"note\": \"{ not a brace\",", "  \"model\" : \"a\",", "}"})),
              "  \"model\" : \"a\",");
}

// An absent second argument says there was no model line before. An absent result says the edit
// was refused.
TEST(SessionControlsSettings, ModelRestore) {
    // No previous model: the line goes, and the property before it loses its comma.
    auto removed = restoreModel(kSettings, std::nullopt);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, lines({"{", "  \"env\": {", "    \"model\": \"nested\"", "  },", "  \"effortLevel\": \"high\"", "}"}));

    // A previous model replaces the line as it was.
    EXPECT_EQ(restoreModel(kSettings, std::string("  \"model\": \"sonnet\"")),
              lines({"{", "  \"env\": {", "    \"model\": \"nested\"", "  },", "  \"effortLevel\": \"high\",",
                     "  \"model\": \"sonnet\"", "}"}));

    // No model line: previous goes right after "{", with a comma.
    std::string noModel = lines({"{", "  \"effortLevel\": \"high\"", "}"});
    EXPECT_EQ(restoreModel(noModel, std::string("  \"model\": \"opus\"")),
              lines({"{", "  \"model\": \"opus\",", "  \"effortLevel\": \"high\"", "}"}));
    // The inserted line brings a comma, and in an empty object nothing follows it. JSON forbids
    // that trailing comma, so no text is returned.
    EXPECT_EQ(restoreModel(lines({"{", "}"}), std::string("  \"model\": \"opus\"")), std::nullopt);
    // An object written on one line has no line of its own for the opening brace, after which the
    // model could be inserted.
    EXPECT_EQ(restoreModel("{\"a\":1}", std::string("\"model\": \"opus\"")), std::nullopt);
    // Nothing to do: the text comes back unchanged, unchecked.
    EXPECT_EQ(restoreModel("not json", std::nullopt), "not json");
    // A model line in the middle keeps the others' commas.
    EXPECT_EQ(restoreModel(lines({"{", "  \"model\": \"x\",", "  \"a\": 1", "}"}), std::nullopt),
              lines({"{", "  \"a\": 1", "}"}));
    // Only a nested model: the top level has none, so nothing changes.
    std::string nestedOnly = lines({"{", "  \"env\": {", "    \"model\": \"nested\"", "  }", "}"});
    EXPECT_EQ(restoreModel(nestedOnly, std::nullopt), nestedOnly);
    // A result that would not parse is refused.
    EXPECT_EQ(restoreModel(kSettings, std::string("  \"model\": oops")), std::nullopt);
}

}  // namespace
}  // namespace vorn
