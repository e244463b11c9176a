// Markdown tables keep what cmark-gfm reads in them: each column's alignment and each cell's
// emphasis, code and links, beside the plain text of the cells.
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

}  // namespace
}  // namespace vorn
