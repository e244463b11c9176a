/*
 * Renders Markdown source to styled text and checks it in two ways. Broad syntax samples are
 * compared as complete attribute dumps with golden files, while smaller tests assert the visible
 * string and single attributes at chosen offsets. Link marking runs as a second pass over text
 * that is already rendered.
 */
#include <gtest/gtest.h>

#include "RenderGolden.h"
#include "VornCore/agenttile/Markdown.h"

namespace vorn {
namespace {

using namespace StreamRender;

// Each name selects a golden file, so it must be unique. A missing file reads as empty and fails
// the comparison for any non-empty dump.
TEST(Markdown, BlockCasesMatchGoldens) {
    const std::pair<const char*, const char*> cases[] = {
        {"md-headings", "# One\n#### Four **bold** `x`\n##### five\n #indented\n#word"},
        {"md-bullets", "- top\n* star\n  - nested\n      - deeper\n-nope"},
        {"md-numbered", "1. one\n   12. twelve"},
        {"md-rules", "---\n***\n___\n----"},
        {"md-fence-ts", "```ts\nconst a = 1;\n\n  return \"s\";\n```\nafter"},
        {"md-fence-plain", "```\nx\n```\n```\n```\n```\none\n```"},
        {"md-fence-unclosed", "```swift\nlet a = 1\n# not heading\n```py"},
        {"md-table", "| a | **b** |\n|:--|--:|\n| 1 |\n| `c` | d |\nafter"},
        {"md-table-not", "| a | b |\nplain"},
        {"md-inline", "x **b** `c*d` *it* a*b*c * no * **open"},
        {"md-inline-nest", "**bold `code`** `**lit**`"},
        {"md-literal", "> quote ~~s~~ _u_ ![i](p) [label](https://a.b/c)"},
    };
    for (const auto& [name, text] : cases) expectGolden(name, markdown(text, Tint::text()));
}

TEST(Markdown, LineStructure) {
    EXPECT_TRUE(markdown("", Tint::text()).empty());
    const StyledText two = markdown("a\nb\n", Tint::accentN(3));
    EXPECT_EQ(two.string(), "a\nb\n");  // the trailing empty line stays an empty paragraph
    EXPECT_EQ(markdown("a\nb", Tint::text()).string(), "a\nb");
    // Two more leading spaces nest the item one level and add 18 to the head indent. The first
    // line and its newline fill offsets 0 to 6, so offset 8 lies in the second paragraph.
    const StyledText bullet = markdown("- x\n  - y", Tint::text());
    EXPECT_EQ(bullet.string(), "  ●  x\n      ●  y");
    EXPECT_EQ(bullet.at(0).paragraph->headIndent, 26);
    EXPECT_EQ(bullet.at(8).paragraph->headIndent, 44);
}

// Two dashes are enough for a rule cell, one is not. Cells are trimmed and outer pipes dropped,
// but an empty inner cell is kept so that later columns do not shift.
TEST(Markdown, TableRulesAndCells) {
    EXPECT_TRUE(isTableRule("|---|:--:|"));
    EXPECT_TRUE(isTableRule("  --- | --  "));
    EXPECT_FALSE(isTableRule("|-|"));
    EXPECT_FALSE(isTableRule("| a |"));
    EXPECT_EQ(cells(" | a |  b | "), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(cells("a||b"), (std::vector<std::string>{"a", "", "b"}));
}

// Offset 3 is the "b" inside the code span: its asterisks stay literal and it carries the copy
// flag.
TEST(Markdown, ItalicsSkipCodeAndWordInner) {
    const StyledText t = inlineText("*a* `*b*` x*y*z", Tint::text(), 14);
    EXPECT_EQ(t.string(), "a *b* x*y*z");
    EXPECT_TRUE(t.at(0).face.italic);
    EXPECT_FALSE(t.at(3).face.italic);
    EXPECT_TRUE(t.at(3).copy);
}

TEST(Markdown, LinkifyMarksLinksAndPaths) {
    const StyledText body = markdown("see https://x.io/a). and src/a.swift:12 and ~/n.txt", Tint::text());
    expectGolden("md-linkify", linkify(body, "/home/u"));
    // With nothing to mark, the second pass must return an equal text.
    const StyledText none = markdown("nothing here", Tint::text());
    EXPECT_EQ(linkify(none, "/h"), none);
}

TEST(Markdown, ControlCharactersNeverReachTheText) {
    // The escape sequence goes as a whole; dropping only the escape byte would leave "[31m"
    // visible.
    const StyledText t = markdown("a\x1b[31mb\x01\x7f", Tint::text());
    EXPECT_EQ(t.string(), "ab");
}

}  // namespace
}  // namespace vorn
