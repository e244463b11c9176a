// The usage text's shape and the words of `attach`.
#include <gtest/gtest.h>

#include "quon-zire/cli/AttachVerb.h"
#include "quon-zire/cli/VerbDispatch.h"

namespace quon {
namespace {

TEST(UsageText, TenLinesWithTheirIndents) {
    std::string_view text = usage_text();
    std::vector<std::string_view> lines;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        // The last line needs its line feed too. Without this stop, npos + 1 would wrap round to 0
        // and the loop would start over.
        ASSERT_NE(end, std::string_view::npos);
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_TRUE(lines[0].starts_with("usage: quon-hold --id <hex,≤16>"));
    // The seven spaces are as wide as "usage: ", so the command names stand below one another.
    for (std::size_t i = 1; i < 9; ++i) EXPECT_TRUE(lines[i].starts_with("       quon-hold ")) << lines[i];
    EXPECT_TRUE(lines[5].ends_with("(raw lane, in this terminal; Ctrl-\\ detaches)"));
    EXPECT_TRUE(lines[9].starts_with("     exit: 0 ok · 1 usage"));
}

TEST(AttachArguments, IdAndReadOnlyInAnyOrder) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> id;
        bool read_only;
    } cases[] = {
        {{"--read-only", "3fa2b1c0"}, "3fa2b1c0", true},
        {{"3fa2b1c0", "--read-only", "--verbose"}, "3fa2b1c0", true},
        {{"--verbose", "3fa2b1c0", "ffff"}, "3fa2b1c0", false},
        {{"--read-only"}, std::nullopt, true},
        {{"-"}, "-", false},
        {{"-x"}, "-x", false},
        {{}, std::nullopt, false},
    };
    // The first word that is not one of the two long flags becomes the id, even - or -x, so
    // whether it can name a session is not decided here. Later words such as ffff are ignored.
    for (const auto& c : cases) {
        auto parsed = parse_attach_arguments(c.args);
        EXPECT_EQ(parsed.id, c.id);
        EXPECT_EQ(parsed.read_only, c.read_only);
    }
}

}  // namespace
}  // namespace quon
