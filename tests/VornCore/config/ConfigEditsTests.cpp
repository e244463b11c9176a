#include <gtest/gtest.h>

#include "VornCore/config/ConfigEdits.h"

namespace vorn {
namespace {

struct SetCase {
    const char* before;
    const char* section;
    const char* key;
    const char* raw;
    const char* after;
};

TEST(ConfigEditsSetKey, ReplacesInsertsOrAppends) {
    const SetCase cases[] = {
        // The first key line of the first matching section is replaced whole: indentation and comment go.
        {"[tv]\n  on = false  # note\non = false", "tv", "on", "true", "[tv]\non = true\non = false"},
        // A quoted key is the same key.
        {"[theme]\n\"name\" = \"A\"\n", "theme", "name", "\"B\"", "[theme]\nname = \"B\"\n"},
        {"[theme]\n'name'= \"A\"", "theme", "name", "\"B\"", "[theme]\nname = \"B\""},
        // Similar keys, comments and other sections are left alone; the key goes right after the header.
        {"[tv]\n# on = x\nonly = 1\n[other]\non = 2", "tv", "on", "true", "[tv]\non = true\n# on = x\nonly = 1\n[other]\non = 2"},
        // Headers are matched on their trimmed text; one with a comment does not match.
        {"  [tv]  \n", "tv", "on", "true", "  [tv]  \non = true\n"},
        {"[tv] # video\non = false", "tv", "on", "true", "[tv] # video\non = false\n\n[tv]\non = true"},
        {"", "perf", "motion", "\"low\"", "\n\n[perf]\nmotion = \"low\""},
        {"a = 1\n", "perf", "motion", "\"low\"", "a = 1\n\n\n[perf]\nmotion = \"low\""},
        // The root theme form is rewritten in place for [theme] name, and only for it.
        {"# top\ntheme = \"Ember\" # mine\n[gaps]\ninner = 1", "theme", "name", "\"Slate\"",
         "# top\ntheme = \"Slate\"\n[gaps]\ninner = 1"},
        {"tv = 1", "tv", "on", "true", "tv = 1\n\n[tv]\non = true"},
        {"[gaps]\ntheme = \"x\"", "theme", "name", "\"y\"", "[gaps]\ntheme = \"x\"\n\n[theme]\nname = \"y\""},
        // Carriage returns are kept as ordinary characters, so "[tv]\r" is no [tv] header.
        {"[tv]\r\non = false\r\n", "tv", "on", "true", "[tv]\r\non = false\r\n\n\n[tv]\non = true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigEdits::setKey(c.before, c.section, c.key, c.raw), c.after) << c.before;
    }
}

struct RemoveCase {
    const char* before;
    const char* after;
    const char* name = "A";
};

TEST(ConfigEditsRemoveBlocks, DropsNamedBlocksAndKeepsWhatFollowsTheirLastKey) {
    const RemoveCase cases[] = {
        {"[[panel]]\nname = \"A\"\nurl = \"a\"\n# about B\n\n[[panel]]\nname = \"B\"\nurl = \"b\"\n",
         "# about B\n\n[[panel]]\nname = \"B\"\nurl = \"b\"\n"},
        {"x = 1\n[[panel]]\n# the A panel\nname = \"A\"  # here\nurl = \"a\"", "x = 1"},
        {"[[panel]]\nname = \"A\"\n[[panel]]\nurl = \"a\"\nname = \"A\"\n[gaps]\ninner = 1", "[gaps]\ninner = 1"},
        // Names are compared as values: other names, other keys and lookalikes stay.
        {"[[panel]]\nname = \"AB\"\nurl = \"a\"", "[[panel]]\nname = \"AB\"\nurl = \"a\""},
        {"[[panel]]\nnames = \"A\"\ntitle = \"\\\"A\\\"\"", "[[panel]]\nnames = \"A\"\ntitle = \"\\\"A\\\"\""},
        {"[panel]\nname = \"A\"", "[panel]\nname = \"A\""},
        {"[[panel]]\nname = \"A\\\"q\"\n", "", "A\"q"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConfigEdits::removeBlocks(c.before, "[[panel]]", "name", c.name), c.after) << c.before;
    }
}

TEST(ConfigEditsSetRule, OneRuleForTheBundleAtTheEnd) {
    std::string text = "[[rule]]\nbundle = \"b\"\naction = \"float\"\n\n[[rule]]\ntitle = \"T\"\naction = \"tall\"\n\n\n";
    std::string once = ConfigEdits::setRule(text, "b", "\"b\"", "\"centre\"");
    EXPECT_EQ(once, "\n[[rule]]\ntitle = \"T\"\naction = \"tall\"\n\n[[rule]]\nbundle = \"b\"\naction = \"centre\"\n");
    EXPECT_EQ(ConfigEdits::setRule(once, "b", "\"b\"", "\"centre\""), once);
    EXPECT_EQ(ConfigEdits::appendPanel("x = 1", "\"N\"", "\"u\""), "x = 1\n[[panel]]\nname = \"N\"\nurl = \"u\"\n");
}

TEST(ConfigEditsLines, SplitJoinAndKeys) {
    for (const char* t : {"", "\n", "a\nb", "a\n\nb\n"}) EXPECT_EQ(ConfigEdits::joinLines(ConfigEdits::splitLines(t)), t);
    EXPECT_EQ(ConfigEdits::splitLines("a\n").size(), 2u);
    EXPECT_EQ(ConfigEdits::keyOf("  \"zip\" = 1 # x"), "zip");
    EXPECT_EQ(ConfigEdits::keyOf("# zip = 1"), "");
    EXPECT_EQ(ConfigEdits::keyOf("[zip]"), "");
    EXPECT_EQ(ConfigEdits::keyOf("zip # = 1"), "");
}

}  // namespace
}  // namespace vorn
