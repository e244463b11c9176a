// Markdown tables keep what cmark-gfm reads in them: each column's alignment and each cell's
// emphasis, code and links, beside the plain text of the cells; a paragraph keeps its inline code
// and struck text.
#include <gtest/gtest.h>

#include "VornCore/documents/PageBlocks.h"

namespace vorn {
namespace {

using PageBlocks::Block;
using PageBlocks::Span;

TEST(PageBlocks, MarkdownTablesKeepAlignmentAndEmphasis) {
    auto doc = PageBlocks::markdown("| Name | *Kind* | Size | Note |\n"
                                    "|:-----|:------:|-----:|------|\n"
                                    "| **a.md** | `md` | 3 KB | [see](b.md) |\n");
    ASSERT_EQ(doc.blocks.size(), 1u);
    const Block& table = doc.blocks[0];
    ASSERT_EQ(table.kind, Block::Kind::table);
    EXPECT_EQ(table.align, (std::vector<Block::Align>{Block::Align::left, Block::Align::center, Block::Align::right,
                                                      Block::Align::none}));
    EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"Name", "Kind", "Size", "Note"},
                                                                {"a.md", "md", "3 KB", "see"}}));
    ASSERT_EQ(table.cellSpans.size(), 2u);
    EXPECT_EQ(table.cellSpans[0][1], (std::vector<Span>{Span("Kind", false, true)}));
    EXPECT_EQ(table.cellSpans[1][0], (std::vector<Span>{Span("a.md", true)}));
    EXPECT_EQ(table.cellSpans[1][1], (std::vector<Span>{Span("md", false, false, true)}));
    EXPECT_EQ(table.cellSpans[1][3], (std::vector<Span>{Span("see", false, false, false, PageBlocks::Tone::accent, 0)}));
    EXPECT_EQ(doc.links, std::vector<std::string>{"b.md"});
    // A table read from CSV has neither.
    auto csv = PageBlocks::table("a,b\n1,2\n", ',');
    ASSERT_EQ(csv.blocks.size(), 1u);
    EXPECT_TRUE(csv.blocks[0].cellSpans.empty());
    EXPECT_TRUE(csv.blocks[0].align.empty());
}

// Inline code and ~~struck~~ text are spans of their own, also inside each other and in emphasis;
// single tildes and unclosed marks stay text.
TEST(PageBlocks, MarkdownKeepsInlineCodeAndStruckText) {
    auto struck = [](std::string text, bool code = false, bool bold = false) {
        Span s(std::move(text), bold, false, code);
        s.strike = true;
        return s;
    };
    const struct {
        const char* markdown;
        std::vector<Span> spans;
    } cases[] = {
        {"a ~~gone~~ b", {Span("a "), struck("gone"), Span(" b")}},
        {"a `code` b", {Span("a "), Span("code", false, false, true), Span(" b")}},
        {"~~old `x` **y**~~", {struck("old "), struck("x", true), struck(" "), struck("y", false, true)}},
        {"a ~~open", {Span("a ~~open")}},
        {"`~~not struck~~`", {Span("~~not struck~~", false, false, true)}},
    };
    for (const auto& c : cases) {
        auto doc = PageBlocks::markdown(c.markdown);
        ASSERT_EQ(doc.blocks.size(), 1u) << c.markdown;
        EXPECT_EQ(doc.blocks[0].kind, Block::Kind::paragraph) << c.markdown;
        EXPECT_EQ(doc.blocks[0].spans, c.spans) << c.markdown;
    }
}

}  // namespace
}  // namespace vorn
