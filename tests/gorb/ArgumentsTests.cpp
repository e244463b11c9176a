// The voice tool's command lines: what the desk runs, and what it refuses with a message.
#include <gtest/gtest.h>

#include "gorb/Arguments.h"

namespace gorb {
namespace {

// Every field of the result is compared in each row, so an option that spills into another field
// fails too: a plain listen --stream must leave levels false, wake and input unset and both texts
// empty.
TEST(GorbArguments, CommandLines) {
    using C = Arguments::Command;
    struct Case {
        std::vector<std::string> args;
        C command;
        bool levels;
        std::optional<std::string> wake;
        std::string context, text;
        // Last and defaulted, so only the row that passes --input has to give it.
        std::optional<std::string> input = std::nullopt;
    };
    // Each row needs at least two arguments, since the failure messages below index args[1]. Words
    // to speak are joined by one space: hello and there give "hello there".
    const Case cases[] = {
        {{"listen", "--help"}, C::help, false, std::nullopt, "", ""},
        {{"listen", "--stream"}, C::listen, false, std::nullopt, "", ""},
        {{"listen", "--stream", "--levels", "--context", "Claude, Codex"}, C::listen, true, std::nullopt,
         "Claude, Codex", ""},
        {{"listen", "--stream", "--wake", "computer", "--context", "Mac"}, C::listen, false, "computer", "Mac", ""},
        {{"listen", "--stream", "--input", "/tmp/a.wav"}, C::listen, false, std::nullopt, "", "", "/tmp/a.wav"},
        {{"say", "hello", "there"}, C::say, false, std::nullopt, "", "hello there"},
        // The setup console's form; "--" lets a text start with a dash.
        {{"speak", "--verbatim", "Pair", "the", "square"}, C::say, false, std::nullopt, "", "Pair the square"},
        {{"say", "--", "-3 degrees"}, C::say, false, std::nullopt, "", "-3 degrees"},
    };
    for (const auto& c : cases) {
        auto parsed = parse(c.args);
        // Must be an ASSERT: the next line dereferences the optional, so a refused row ends the
        // test here.
        ASSERT_TRUE(parsed.arguments) << c.args[1] << ": " << parsed.error;
        const Arguments& a = *parsed.arguments;
        EXPECT_EQ(a.command, c.command) << c.args[1];
        EXPECT_EQ(a.levels, c.levels) << c.args[1];
        EXPECT_EQ(a.wake, c.wake) << c.args[1];
        EXPECT_EQ(a.context, c.context) << c.args[1];
        EXPECT_EQ(a.text, c.text) << c.args[1];
        EXPECT_EQ(a.input, c.input) << c.args[1];
    }
}

TEST(GorbArguments, Refusals) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A missing value and an empty one are told apart: --wake at the end "needs a value", --wake
    // with "" "needs a word". Messages repeat the command as typed, so speak is not reported as
    // say.
    const Case cases[] = {
        {{}, usage()},
        {{"record"}, usage()},
        {{"listen"}, "gorb listen: only --stream is supported"},
        {{"listen", "--stream", "--wake"}, "gorb listen: --wake needs a value"},
        {{"listen", "--stream", "--wake", ""}, "gorb listen: --wake needs a word"},
        {{"listen", "--stream", "--loud"}, "gorb listen: unknown option --loud"},
        {{"say"}, "gorb say: nothing to say"},
        {{"speak", "--verbatim"}, "gorb speak: nothing to say"},
    };
    // No args[1] in messages here, as the first row has no arguments at all.
    for (const auto& c : cases) {
        auto parsed = parse(c.args);
        EXPECT_FALSE(parsed.arguments);
        EXPECT_EQ(parsed.error, c.error);
    }
    // The help announces every capability the desk looks for.
    const std::string help = listenHelp();
    for (const char* word : {"--stream", "--levels", "--wake"}) EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace gorb
