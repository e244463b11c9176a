/*
 * Covers the list of slash commands from its two sources, records found inside program text and
 * Markdown files, and the search over that list as the user types. Program text is cut into
 * records whose fields are read by key; Markdown gives one command per file, with a fallback name
 * and a source label passed in by the caller. Both produce the same SlashCommand type, which is
 * what the matcher takes.
 */
#include <gtest/gtest.h>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/SlashCatalog.h"

namespace vorn {
namespace {

// Reduces commands to their names in the given order, so a comparison checks order and membership
// together.
std::vector<std::string> names(const std::vector<SlashCommand>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c.name);
    return out;
}

TEST(SlashCatalog, BuiltinsFromProgramText) {
    // The result is sorted by name and has one entry per name, so the fixed indexes below hold
    // only while the fixture keeps these six names.
    auto commands = SlashCatalog::builtins(test::fixture("cli-strings.txt"));
    EXPECT_EQ(names(commands), (std::vector<std::string>{"compact", "config", "mcp:list", "model", "quote", "review"}));
    const auto& model = commands[3];
    EXPECT_EQ(model.description, "Set the AI model");  // the heavier of the two "model" records
    EXPECT_EQ(model.argumentHint, "[model]");
    EXPECT_EQ(model.aliases, (std::vector<std::string>{"m", "mod"}));
    EXPECT_TRUE(model.picker);
    EXPECT_EQ(model.source, "claude");
    EXPECT_EQ(commands[0].description, "Clear history but keep a summary");  // equal weight: the first stays
    EXPECT_EQ(commands[1].argumentHint, "");
    EXPECT_TRUE(commands[1].picker);
    // Escaped quotes in the program text come out unescaped.
    EXPECT_EQ(commands[4].description, "Say \"hi\" back");
    EXPECT_EQ(commands[2].description, "List MCP servers");
    EXPECT_TRUE(commands[4].aliases.empty());
    EXPECT_TRUE(SlashCatalog::builtins("no records here").empty());
}

// An absent value and an empty one are kept apart for a field: "" is a found, empty string, while
// a missing key or a missing closing quote gives nullopt. A list has no such distinction, and an
// unclosed bracket drops the items already seen.
TEST(SlashCatalog, RecordFields) {
    EXPECT_EQ(SlashCatalog::list(R"(aliases:["a", "b"],x:1)", "aliases"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SlashCatalog::list(R"(aliases:[])", "aliases").empty());
    EXPECT_TRUE(SlashCatalog::list(R"(aliases:["a")", "aliases").empty());
    EXPECT_EQ(SlashCatalog::field(R"(argumentHint:"")", "argumentHint"), "");
    EXPECT_EQ(SlashCatalog::field(R"(argumentHint:"a\"b")", "argumentHint"), "a\"b");
    EXPECT_EQ(SlashCatalog::field(R"(argumentHint:"open)", "argumentHint"), std::nullopt);
    // The text ends in a backslash with no closing quote, so the reader must stop at the end of
    // the input.
    EXPECT_EQ(SlashCatalog::field(R"(argumentHint:"ends\)", "argumentHint"), std::nullopt);
    EXPECT_EQ(SlashCatalog::field(R"(other:"x")", "argumentHint"), std::nullopt);
}

TEST(SlashCatalog, MarkdownCommands) {
    // Without a header the first line serves as the description and the name is the one passed in.
    auto plain = SlashCatalog::fromMarkdown("Review the open diff.", "review", "user");
    EXPECT_EQ(plain, (SlashCommand{"review", "Review the open diff.", std::nullopt, {}, false, "user"}));
    auto header = SlashCatalog::fromMarkdown("---\nname: fixit\nargument-hint: \"\"\n---\n# Title\nBody", "f", "project");
    EXPECT_EQ(header.name, "fixit");
    EXPECT_EQ(header.description, "name: fixit");  // the search starts at the top of the content
    EXPECT_EQ(header.argumentHint, "");
    // Quotes around a value are removed. An empty name does not replace the fallback "keep", and
    // an indented key is not taken as a header field.
    auto quoted = SlashCatalog::fromMarkdown("---\nname: \"\"\ndescription: 'Ship it'\n  name: indented\n---\n", "keep", "s");
    EXPECT_EQ(quoted.name, "keep");
    EXPECT_EQ(quoted.description, "Ship it");
    // A header that is never closed is still read, and the later of two equal keys wins.
    auto unclosed = SlashCatalog::fromMarkdown("---\ndescription: d1\ndescription: d2", "u", "s");
    EXPECT_EQ(unclosed.description, "d2");
    std::string longLine(200, 'w');
    // A description taken from the body is cut to 160 characters, here from 200.
    EXPECT_EQ(SlashCatalog::fromMarkdown(longLine, "l", "s").description, std::string(160, 'w'));
    // Headings and "---" lines are passed over in the search for a description, which leaves
    // nothing here.
    EXPECT_EQ(SlashCatalog::fromMarkdown("# only a title\n---\n", "t", "s").description, "");
}

TEST(SlashCatalog, MatchingTypedText) {
    std::vector<SlashCommand> list;
    for (const char* n : {"agents", "clear", "compact", "config", "cost", "doctor", "exit", "help", "init", "model"})
        list.push_back({n, "d", std::nullopt, {}, false, "claude"});
    list[7].aliases = {"cl-help"};  // help, alias beginning "cl"
    list[8].aliases = {"xclx"};     // an alias holding "cl" in the middle is not found through it
    list.push_back({"uncle", "d", std::nullopt, {}, false, "claude"});
    // An empty query matches everything, so only the limit applies: the first 8 of the 11 commands
    // in list order.
    EXPECT_EQ(names(SlashCatalog::match("", list, 8)), (std::vector<std::string>{"agents", "clear", "compact", "config",
                                                                                    "cost", "doctor", "exit", "help"}));
    // Matching ignores case and looks for the text anywhere in a name but only at the start of an
    // alias: "clear" and "uncle" match by name, "help" through "cl-help", and "init" with "xclx"
    // stays out.
    EXPECT_EQ(names(SlashCatalog::match("CL", list, 8)), (std::vector<std::string>{"clear", "help", "uncle"}));
    // "cost" matches too but falls beyond the limit of 2.
    EXPECT_EQ(names(SlashCatalog::match("co", list, 2)), (std::vector<std::string>{"compact", "config"}));
    EXPECT_TRUE(SlashCatalog::match("zz", list, 8).empty());
}

}  // namespace
}  // namespace vorn
