/*
 * Checks how the last refusal by the sorlet tool is found in the tail of an agent's transcript.
 * The rows are JSON lines, built here as tool results, replies or prompts, and the search looks
 * back over a given number of non-empty lines. The newest line with a valid refusal decides its
 * kind and names. Only the tool's own output counts, so the same words quoted elsewhere in the
 * transcript must give nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/SorletRefusal.h"

namespace vorn {
namespace {

using Kind = SorletRefusal::Kind;
using nlohmann::json;

// The count of 2 stays the same whatever names a test adds, so matches such as the one for "A"
// alone show that it isn't compared with the list.
const std::string kPrefix = "sorlet: refusing to prompt (stdin is not a tty); 2 name(s) not armed for unattended reads: ";

// A transcript row carrying a tool's output, as the agent CLI writes it (ASCII-escaped like the CLI's
// own JSON, so an em dash appears as its six-character escape).
std::string toolRow(const std::string& output) {
    json row = {{"type", "user"},
                {"message", {{"role", "user"}, {"content", json::array({{{"type", "tool_result"}, {"content", output}}})}}}};
    // With its default settings dump() leaves the em dash as UTF-8 bytes, and escapedRow makes the
    // other form. Line feeds in the output do become escapes, so a row stays on one line even when
    // it holds several messages.
    std::string text = row.dump();
    return text;
}

// The same output with the em dash kept as the JSON escape.
std::string escapedRow(const std::string& output) {
    std::string row = toolRow(output);
    // The em dash takes three bytes in UTF-8, hence the 3. The replacement is pure ASCII and
    // contains no em dash, so the loop ends.
    for (size_t at; (at = row.find("\u2014")) != std::string::npos;) row.replace(at, 3, "\\u2014");
    return row;
}

// The dash argument brings its own leading blank, which lets a case leave the blank out.
std::string notArmed(const std::string& names, const std::string& dash = " \u2014") {
    return kPrefix + names + dash + " arm with `sorlet arm " + names + "`";
}

std::string acl(const std::string& name) { return "sorlet: " + name + ": the Keychain ACL layer would prompt"; }

TEST(SorletRefusal, NotArmedForms) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> names;
    };
    // Names are split at commas, and empty pieces are dropped: "A,, B ," gives A and B. A piece
    // with a blank inside is dropped as well, without losing the names beside it. Both the nested
    // message form and the flat record with an output object are read.
    const Case cases[] = {
        {"em dash", toolRow(notArmed("GH_TOKEN, NPM_TOKEN")), {"GH_TOKEN", "NPM_TOKEN"}},
        {"escaped em dash", escapedRow(notArmed("GH_TOKEN, NPM_TOKEN")), {"GH_TOKEN", "NPM_TOKEN"}},
        {"hyphens", toolRow(notArmed("GH_TOKEN, NPM_TOKEN", " --")), {"GH_TOKEN", "NPM_TOKEN"}},
        {"single hyphen, no blank", toolRow(notArmed("A", "-")), {"A"}},
        {"doubled and trailing commas", toolRow(notArmed("A,, B ,", " \u2014")), {"A", "B"}},
        {"a name with a blank inside is not a plain name", toolRow(notArmed("A B, C")), {"C"}},
        {"the last message of a line counts", toolRow(notArmed("OLD") + "\n" + notArmed("NEW")), {"NEW"}},
        {"lane tool-result record", json{{"type", "tool_result"}, {"output", {{"content", notArmed("K")}}}}.dump(), {"K"}},
    };
    for (const auto& c : cases) {
        auto r = SorletRefusal::last(c.line, 40);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->kind, Kind::notArmed) << c.name;
        EXPECT_EQ(r->names, c.names) << c.name;
    }
}

TEST(SorletRefusal, KeychainNamesInOrderWithoutRepeats) {
    auto r = SorletRefusal::last(toolRow(acl("X") + "\n" + acl("Y") + "\n" + acl("X")), 40);
    ASSERT_TRUE(r);
    // X is reported twice but listed once, at the place where it first appeared.
    EXPECT_EQ(*r, (SorletRefusal{Kind::keychainACL, {"X", "Y"}}));
}

TEST(SorletRefusal, NewestLineDecidesAndNotArmedWinsWithinALine) {
    std::string older = toolRow(notArmed("A"));
    std::string newer = toolRow(acl("K"));
    // The two rows swap places between these checks, and the lower one wins each time. The rank of
    // not-armed over Keychain matters only inside a single line.
    EXPECT_EQ(SorletRefusal::last(older + "\n" + newer, 40)->kind, Kind::keychainACL);
    EXPECT_EQ(SorletRefusal::last(newer + "\n" + older, 40)->kind, Kind::notArmed);
    EXPECT_EQ(SorletRefusal::last(toolRow(acl("K") + " " + notArmed("A")), 40)->kind, Kind::notArmed);
    // A not-armed match whose names all fall away leaves the Keychain messages of the line.
    auto fallBack = SorletRefusal::last(toolRow(notArmed("A B") + " " + acl("K")), 40);
    ASSERT_TRUE(fallBack);
    // "A B" isn't a plain name, so the not-armed message is left without names and the Keychain
    // message in the same row is used.
    EXPECT_EQ(fallBack->kind, Kind::keychainACL);
}

TEST(SorletRefusal, WindowCountsNonEmptyLines) {
    std::string tail = toolRow(notArmed("A")) + "\n";
    // The refusal is followed by 49 rows, making it the 50th non-empty line from the end. The
    // blank line after each row doesn't count, so a window of 50 reaches it and one of 40 doesn't.
    for (int i = 0; i < 49; ++i) tail += "{\"type\":\"assistant\"}\n\n";
    EXPECT_FALSE(SorletRefusal::last(tail, 40));
    EXPECT_TRUE(SorletRefusal::last(tail, 50));
    // A window of 0 looks at no line at all.
    EXPECT_FALSE(SorletRefusal::last(toolRow(notArmed("A")), 0));
    EXPECT_FALSE(SorletRefusal::last("", 40));
}

TEST(SorletRefusal, OnlyTheToolsOwnOutputAndOnlyExactMessages) {
    struct Case {
        const char* name;
        std::string line;
    };
    // The first three hold the full message but not as tool output; the prompt even contains the
    // word tool_result as plain text. The others are tool output whose wording is off: the tool
    // name in capitals, another ending, or no refusal.
    const Case cases[] = {
        {"plain text", notArmed("A")},
        {"an assistant's reply quoting it",
         json{{"type", "assistant"}, {"message", {{"content", json::array({{{"type", "text"}, {"text", notArmed("A")}}})}}}}.dump()},
        {"a user's prompt", json{{"type", "user"}, {"message", {{"content", notArmed("A") + " tool_result"}}}}.dump()},
        {"upper-case tool name", toolRow("SORLET: refusing to prompt (stdin is not a tty); 1 name(s) not armed for "
                                         "unattended reads: A \u2014 arm with x")},
        {"no arm-with ending", toolRow(kPrefix + "A \u2014 please arm")},
        {"no refusal", toolRow("ok")},
    };
    for (const auto& c : cases) EXPECT_FALSE(SorletRefusal::last(c.line, 40)) << c.name;
}

TEST(SorletRefusal, PlainNames) {
    EXPECT_TRUE(SorletRefusal::isPlainName("GH_TOKEN_2"));
    // Blanks, hyphens, shell characters, an accented letter and the empty string all disqualify a
    // name.
    for (std::string bad : {"", "a b", "a;rm", "$(x)", "a-b", "\u00E9"}) EXPECT_FALSE(SorletRefusal::isPlainName(bad)) << bad;
}

}  // namespace
}  // namespace vorn
