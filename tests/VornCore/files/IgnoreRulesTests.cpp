/*
 * Checks how ignore lines are parsed into patterns and how these decide whether a relative path is
 * hidden. Parsing strips the slashes and keeps what they meant as two flags, for folders only and
 * for anchored to the root. Matching then uses a shortcut chosen from the shape of the glob, which
 * has to agree with the system's fnmatch. Built-in defaults go through the same parser as lines
 * from a file.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>

#include "VornCore/files/IgnoreRules.h"

namespace vorn {
namespace {

// The path is relative to the project root, and isDir matters because a pattern with a trailing
// slash skips files.
struct Case {
    std::vector<std::string> lines;
    std::string rel;
    bool isDir;
    bool ignored;
};

TEST(IgnoreRules, PatternLinesDecideAsTheProjectExpects) {
    const Case cases[] = {
        {{"*.log", "!keep.log"}, "keep.log", false, true},  // "!" never re-includes
        {{"/build"}, "build", true, true},
        {{"/build"}, "src/build", true, false},
        {{"build"}, "src/deep/build", false, true},
        {{"build/"}, "src/build", true, true},
        {{"build/"}, "build", false, false},
        {{"docs/*.md"}, "docs/a.md", false, true},
        {{"docs/*.md"}, "docs/x/y.md", false, true},  // "*" crosses "/"
        {{"docs/*.md"}, "a/docs/b.md", false, false},
        {{"*.log"}, "logs/app.log", false, true},
        {{"/"}, "anything", false, false},
        {{"//"}, "anything", true, false},
        {{"   "}, "anything", true, false},
        {{"# *"}, "x", false, false},
        {{"  *.tmp\t"}, "a.tmp", false, true},
        {{"cache*"}, "src/cache-old", true, true},
        {{"*"}, ".hidden", false, true},  // no FNM_PERIOD
        {{"/a?c"}, "a/c", false, true},  // "?" crosses "/" too
        {{"a?c"}, "x/a/c", false, false},  // unanchored: matched on the last component only
        {{"[ab].txt"}, "b.txt", false, true},
        {{"\\*.txt"}, "*.txt", false, true},
        {{"\\*.txt"}, "a.txt", false, false},
    };
    for (const auto& c : cases) {
        IgnoreRules rules(c.lines);
        EXPECT_EQ(rules.ignored(c.rel, c.isDir), c.ignored) << c.lines[0] << " on " << c.rel;
    }
}

TEST(IgnoreRules, LinesParseIntoPatterns) {
    IgnoreRules rules({"/out/", "src/gen", "*.o", "!x", "", "#c", "/", "node/"});
    using P = IgnoreRules::Pattern;
    // The flags are folder-only, then anchored. "/out/" sets both, "src/gen" is anchored by its
    // inner slash, and "node/" is not, because a trailing slash does not anchor. Eight lines leave
    // four patterns, in their original order.
    const std::vector<P> want{P("out", true, true), P("src/gen", false, true), P("*.o", false, false),
                              P("node", true, false)};
    EXPECT_EQ(rules.patterns, want);
}

TEST(IgnoreRules, EveryPatternFormAnswersAsFnmatch) {
    // Each glob is tried on each text, 12 by 19 pairs, with fnmatch as the judge. The texts
    // include the empty string, a leading dot and slashes, where a hand-written shortcut could
    // easily differ. Flags of 0 let "*" match across all of these.
    const std::vector<std::string> globs{"build", "*.log", "*", "cache*", "", "a*b", "*a*", "[!a]x", "x?", "\\[", "*.tar.gz", "pre*fix*"};
    const std::vector<std::string> texts{"build", "build2", "x.log", ".log", "log", "cache", "cachey", "a/b", "ab",
                                         "axb", "bx", "ax", "x", "xy", "[", "a.tar.gz", "pre/fix", "", "dir/x.log"};
    for (const auto& glob : globs) {
        IgnoreRules::Pattern p(glob, false, false);
        for (const auto& text : texts)
            EXPECT_EQ(p.matches(text), fnmatch(glob.c_str(), text.c_str(), 0) == 0)
                << "glob '" << glob << "' on '" << text << "' (form " << static_cast<int>(p.form) << ")";
    }
    // The form depends on where the special characters stand: none gives literal, a single star at
    // the start suffix, at the end prefix. A star in the middle needs the general matcher.
    EXPECT_EQ(IgnoreRules::Pattern("build", false, false).form, IgnoreRules::Pattern::Form::literal);
    EXPECT_EQ(IgnoreRules::Pattern("*.log", false, false).form, IgnoreRules::Pattern::Form::suffix);
    EXPECT_EQ(IgnoreRules::Pattern("cache*", false, false).form, IgnoreRules::Pattern::Form::prefix);
    EXPECT_EQ(IgnoreRules::Pattern("a*b", false, false).form, IgnoreRules::Pattern::Form::wildcard);
}

TEST(IgnoreRules, DefaultsHideFoldersOnlyAndFileLinesSplitAtAnyLineEnd) {
    // The default for node_modules applies at any depth, but a plain file of that name stays
    // visible.
    IgnoreRules rules(IgnoreRules::defaults());
    EXPECT_TRUE(rules.ignored("a/b/c/node_modules", true));
    EXPECT_FALSE(rules.ignored("a/node_modules", false));
    EXPECT_TRUE(rules.ignored("__pycache__", true));
    // "\r\n" counts as one line end and a lone "\r" as another, while two "\n" in a row leave an
    // empty line between them.
    EXPECT_EQ(IgnoreRules::lines("a\r\nb\rc\n\nd"), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    // These names are looked up exactly, with their letter case.
    EXPECT_TRUE(IgnoreRules::never().count(".git"));
    EXPECT_FALSE(IgnoreRules::never().count(".GIT"));
}

}  // namespace
}  // namespace vorn
