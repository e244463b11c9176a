/*
 * Table-driven checks of how fenced code is found in Markdown and how a source line is split into
 * coloured tokens. The fence cases judge one line on its own, while the block cases pair opening
 * and closing fences across a vector of lines and then read each body back from that same vector.
 * A block holds line indexes rather than text, so it has meaning only together with the lines it
 * was built from. The remaining tests map a fence word or a path to a language, then check the
 * tokens for one line in a given language.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/MarkdownFence.h"
#include "VornCore/agenttile/Syntax.h"

namespace vorn {
namespace {

using MarkdownFence::Block;

// A fence needs three or more markers; leading spaces are ignored and just the first word after
// the markers is kept. A backtick after a backtick fence disqualifies the line, while tilde fences
// accept one.
TEST(MarkdownFence, FenceLines) {
    using F = MarkdownFence::Fence;
    struct Case {
        std::string line;
        std::optional<F> fence;
    } cases[] = {
        {"```swift", F{'`', 3, "swift"}},
        {"    ````  rust extra", F{'`', 4, "rust"}},
        {"``", std::nullopt},
        {"```a`b", std::nullopt},
        {"~~~a`b", F{'~', 3, "a`b"}},
        {"", std::nullopt},
        {"text ```", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkdownFence::fence(c.line), c.fence) << c.line;
}

TEST(MarkdownFence, BlocksCases) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Block> blocks;
        std::vector<std::string> bodies;
    } cases[] = {
        {"closed", {"intro", "```swift", "let a = 1", "let b = 2", "```", "after"}, {{1, 4, "swift", '`', 3}},
         {"let a = 1\nlet b = 2"}},
        {"four not closed by three", {"````", "```", "````"}, {{0, 2, "", '`', 4}}, {"```"}},
        {"info word does not close", {"```", "```js", "x", "```"}, {{0, 3, "", '`', 3}}, {"```js\nx"}},
        {"never closed stops the walk", {"```py", "a", "```x", "b"}, {{0, std::nullopt, "py", '`', 3}},
         {"a\n```x\nb"}},
        {"two blocks", {"~~~", "~~~", "```go", "x", "```"}, {{0, 1, "", '~', 3}, {2, 4, "go", '`', 3}}, {"", "x"}},
        {"tilde does not close backticks", {"```", "~~~", "```"}, {{0, 2, "", '`', 3}}, {"~~~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blocks = MarkdownFence::blocks(c.lines);
        EXPECT_EQ(blocks, c.blocks);
        // Both sizes bound the loop, so a wrong number of blocks is reported by the comparison
        // above instead of causing an out-of-range read.
        for (std::size_t i = 0; i < blocks.size() && i < c.bodies.size(); ++i) EXPECT_EQ(blocks[i].body(c.lines), c.bodies[i]);
    }
    const std::vector<std::string> lines{"```"};
    // An unclosed block runs to the end of the lines; here the body would begin at index 1, which
    // is already the end, so it has no lines.
    EXPECT_EQ(MarkdownFence::blocks(lines)[0].lineCount(lines), 0);
    EXPECT_EQ(MarkdownFence::blocks(lines)[0].body(lines), "");
    EXPECT_EQ((Block{5, std::nullopt, "", '`', 3}).lineCount(lines), 0);  // lines shorter than the block
}

// Fence words match whatever their case and fall back to plain when unknown. For paths only the
// last component counts: the ".yml" of a folder does not make its Makefile YAML. The raw-name
// lookup is stricter and needs the exact case.
TEST(Syntax, LanguageOfFenceAndPath) {
    EXPECT_EQ(Syntax::langFence("TS"), Syntax::Lang::js);
    EXPECT_EQ(Syntax::langFence("md"), Syntax::Lang::plain);
    EXPECT_EQ(Syntax::langFence(""), Syntax::Lang::plain);
    EXPECT_EQ(Syntax::langFence("Console"), Syntax::Lang::shell);
    EXPECT_EQ(Syntax::langPath("/a/b.d/main.rs"), Syntax::Lang::rust);
    EXPECT_EQ(Syntax::langPath("/a/b.yml/Makefile"), Syntax::Lang::plain);
    EXPECT_EQ(Syntax::langPath("x.JSONL"), Syntax::Lang::json);
    EXPECT_EQ(fromRaw<Syntax::Lang>("python"), Syntax::Lang::python);
    EXPECT_EQ(fromRaw<Syntax::Lang>("Python"), std::nullopt);
}

// Token ranges exclude their end and count UTF-16 units: the emoji takes two and the spaces two
// more, so "fn" starts at 4. An unfinished string extends to the end of the line, and a final
// backslash must not push its end past the text. A shell "#" directly after "$" starts no comment.
TEST(Syntax, TokensCases) {
    using K = Syntax::Kind;
    using T = Syntax::Token;
    struct Case {
        const char* name;
        std::string line;
        Syntax::Lang lang;
        std::vector<T> tokens;
    } cases[] = {
        {"swift", "let x = Foo(1.5) // done", Syntax::Lang::swift,
         {{0, 3, K::keyword}, {8, 11, K::type}, {12, 15, K::number}, {17, 24, K::comment}}},
        {"python string holds hash", "x = 'a#b'  # note", Syntax::Lang::python, {{4, 9, K::string}, {11, 17, K::comment}}},
        {"shell dollar hash", "echo $# files", Syntax::Lang::shell, {{0, 4, K::keyword}}},
        {"shell comment", "ls # list", Syntax::Lang::shell, {{3, 9, K::comment}}},
        {"unterminated string", "s = \"abc", Syntax::Lang::js, {{4, 8, K::string}}},
        {"escaped quote", R"(x = "a\"b" + 1)", Syntax::Lang::go, {{4, 10, K::string}, {13, 14, K::number}}},
        {"emoji offsets", "\U0001F600  fn", Syntax::Lang::rust, {{4, 6, K::keyword}}},
        {"digits after letters are words", "x1 = 2x", Syntax::Lang::python, {{5, 7, K::number}}},
        {"types only where typed", "Foo X", Syntax::Lang::python, {}},
        {"plain", "let x = 1", Syntax::Lang::plain, {}},
        {"json", "{\"a\": true}", Syntax::Lang::json, {{1, 4, K::string}, {6, 10, K::keyword}}},
        {"trailing backslash in string", "'a\\", Syntax::Lang::js, {{0, 3, K::string}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Syntax::tokens(c.line, c.lang), c.tokens);
    }
    EXPECT_TRUE(Syntax::tokens("", Syntax::Lang::swift).empty());
}

}  // namespace
}  // namespace vorn
