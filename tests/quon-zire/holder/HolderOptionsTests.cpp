/*
 * Checks how a holder's command line is divided into its own options and the command it is to run,
 * how the flag helpers edit an argument list in place, and how a terminal command is wrapped in a
 * login shell. Each test passes literal words and compares the full result, so no process is
 * started and the tests share no state. The parser returns either the options or an error that
 * carries both a message and an exit code.
 */
#include <gtest/gtest.h>

#include "quon-zire/common/ArgumentList.h"
#include "quon-zire/holder/HolderOptions.h"
#include "quon-zire/holder/PtyChild.h"

namespace quon {
namespace {

using Args = std::vector<std::string>;

TEST(HolderOptions, IdentifiersAreOneToSixteenHexDigits) {
    for (std::string id : {"0", "0123456789abcdef", "0123456789ABCDEF", "aB3"}) {
        auto parsed = parse_holder_options({"--id", id});
        ASSERT_TRUE(parsed) << id;
        EXPECT_EQ(parsed->id, id);
    }
    // One list for each way to fail: empty, 17 digits, a letter past f, path characters, a flag
    // with no value, another flag only, nothing at all. They share one message and code 2.
    for (Args args : {Args{"--id", ""}, Args{"--id", "0123456789abcdef0"}, Args{"--id", "12g"},
                      Args{"--id", "../x"}, Args{"--id"}, Args{"--crew", "x"}, Args{}}) {
        auto parsed = parse_holder_options(args);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, "--id <hex, ≤16> required");
        EXPECT_EQ(parsed.error().code, 2);
    }
}

TEST(HolderOptions, OptionsStandBeforeTheCommandWhichKeepsItsOwnWords) {
    struct Case {
        Args args;
        std::string crew;
        std::optional<std::string> cwd;
        Args remainder;
    };
    // Without "--" the words left after the options form the command. With it, the command starts
    // after the first free "--": in the fifth case the leading "x" is dropped and the second "--"
    // belongs to the command.
    std::vector<Case> cases = {
        {{"--id", "a", "--", "vim", "--cwd", "/tmp"}, "CREW", std::nullopt, {"vim", "--cwd", "/tmp"}},  // the command's own
        {{"--id", "a", "--cwd", "/p", "--", "claude", "--resume", "r1", "--crew", "X"}, "CREW", "/p",
         {"claude", "--resume", "r1", "--crew", "X"}},
        {{"--id", "a", "--crew"}, "CREW", std::nullopt, {"--crew"}},  // the stray option becomes the command
        {{"--id", "a", "ls", "-l"}, "CREW", std::nullopt, {"ls", "-l"}},
        {{"x", "--id", "a", "--crew", "C", "--", "--", "y"}, "C", std::nullopt, {"--", "y"}},
        {{"--id", "a", "--crew", "--", "x"}, "--", std::nullopt, {"x"}},  // a value may look like anything
    };
    for (const auto& c : cases) {
        auto parsed = parse_holder_options(c.args);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->crew, c.crew);
        EXPECT_EQ(parsed->cwd, c.cwd);
        EXPECT_EQ(parsed->remainder, c.remainder);
    }
}

TEST(HolderOptions, AgentWordsAndFlags) {
    // The words after "--" are kept as they are, even when they start with a flag and name no
    // program.
    auto parsed = parse_holder_options({"--id", "a", "--agent", "grok", "--allow-cli-answers", "--resume", "r1",
                                        "--recovered-from", "b", "--", "--fast"});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->agent, AgentKind::grok);
    EXPECT_TRUE(parsed->allow_cli_answers);
    EXPECT_EQ(parsed->resume, "r1");
    EXPECT_EQ(parsed->recovered_from, "b");
    EXPECT_EQ(parsed->remainder, Args{"--fast"});

    // A terminal command that resumes a conversation keeps its resume: it is not the holder's.
    auto terminal = parse_holder_options({"--id", "a", "--", "claude", "--resume", "r2"});
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->resume, std::nullopt);
    EXPECT_EQ(terminal->remainder, (Args{"claude", "--resume", "r2"}));

    // Agent names are matched by case, so "Claude" is an error and not the agent claude.
    auto wrong = parse_holder_options({"--id", "a", "--agent", "Claude"});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "--agent Claude: expected claude, codex, grok or drane");
    EXPECT_EQ(wrong.error().code, 2);
}

TEST(ArgumentList, FlagValuesAndSwitches) {
    Args args = {"a", "--x", "1", "--x", "2", "--y"};
    // Only the first pair is taken out; the second "--x 2" stays for a later call.
    EXPECT_EQ(take_flag_value(args, "--x"), "1");
    EXPECT_EQ(args, (Args{"a", "--x", "2", "--y"}));
    EXPECT_EQ(take_flag_value(args, "--y"), std::nullopt);  // last: no value, stays
    EXPECT_EQ(args, (Args{"a", "--x", "2", "--y"}));
    EXPECT_TRUE(take_switch(args, "--y"));
    // The call above removed the switch, so asking again finds nothing.
    EXPECT_FALSE(take_switch(args, "--y"));
}

TEST(PtyChild, ExecListRunsTheCommandThroughTheLoginShell) {
    // The word "sh" fills $0, so "$@" starts at the command itself. Without it the shell would
    // lose the command's first word.
    EXPECT_EQ(terminal_exec_args("/bin/sh", {"/bin/sh", "-l"}),
              (Args{"/bin/sh", "-l", "-c", "exec \"$@\"", "sh", "/bin/sh", "-l"}));
    // The explicit length 3 keeps the NUL inside the string. Such an argument is passed on as
    // empty, not shortened to "a".
    EXPECT_EQ(terminal_exec_args("/bin/zsh", {"vi", std::string("a\0b", 3)}),
              (Args{"/bin/zsh", "-l", "-c", "exec \"$@\"", "sh", "vi", ""}));
}

}  // namespace
}  // namespace quon
