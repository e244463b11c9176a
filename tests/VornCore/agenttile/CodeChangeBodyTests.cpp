#include <gtest/gtest.h>

#include "RenderGolden.h"
#include "VornCore/agenttile/CodeChangeBody.h"

namespace vorn {
namespace {

using namespace StreamRender;
using Op = CodeChange::Line::Op;

CodeChange::Change change(std::string path, long long plus, long long minus, std::size_t lines, bool whole = false) {
    CodeChange::Change c{std::move(path), plus, minus, {}, whole};
    for (std::size_t i = 0; i < lines; ++i) c.lines.push_back({Op::add, "let x" + std::to_string(i) + " = 1"});
    return c;
}

AgentStream::Item item(std::optional<CodeChange::Change> one, std::vector<CodeChange::Change> many = {}) {
    AgentStream::Item it;
    it.kind = AgentStream::Kind::tool;
    it.change = std::move(one);
    it.changes = std::move(many);
    return it;
}

TEST(CodeChangeBody, SummariesMatchGoldens) {
    CodeChange::Change mixed{"/src/App/main.swift", 2, 1,
                             {{Op::ctx, "import Foo"}, {Op::gap, ""}, {Op::del, "let a = \"x\""}, {Op::add, "let a = 2"}}};
    const std::pair<const char*, StyledText> cases[] = {
        {"change-two-files", changeBody(item(change("/a/one.swift", 1, 0, 0), {change("/a/b/x.rs", 3, 0, 0), change("y.py", 0, 2, 0)}), true)},
        {"change-one-of-many", changeBody(item(std::nullopt, {change("/a/b/x.rs", 3, 0, 0)}), false)},
        {"change-written-folded", changeBody(item(change("/p/new.toml", 4, 0, 4, true)), false)},
        {"change-unfolded", changeBody(item(mixed), true)},
        {"change-none", changeBody(item(std::nullopt), true)},
        {"counts-zero", counts(0, 0)},
    };
    for (const auto& [name, text] : cases) expectGolden(name, text);
}

TEST(CodeChangeBody, EightyLinesShowAllAndEightyOneCountTheRest) {
    const std::string eighty = changeBody(item(change("f.swift", 80, 0, 80)), true).string();
    EXPECT_EQ(eighty.find("more lines"), std::string::npos);
    const std::string more = changeBody(item(change("f.swift", 81, 0, 81)), true).string();
    EXPECT_TRUE(more.ends_with("\n  … 1 more lines"));
    EXPECT_EQ(std::count(more.begin(), more.end(), '\n'), 81);
    EXPECT_TRUE(changeBody(item(change("f.swift", 0, 0, 0)), true).string().ends_with("   ▾"));
}

TEST(CodeChangeBody, DiffLinesCarryReferencesButGapsDoNot) {
    CodeChange::Change c{"/r/a.swift", 1, 1, {{Op::gap, ""}, {Op::del, "old"}, {Op::add, "new"}}};
    const StyledText t = changeBody(item(c), true);
    const std::u16string s = t.utf16();
    const auto at = [&](std::u16string_view needle) { return static_cast<std::int32_t>(s.find(needle)); };
    EXPECT_FALSE(t.at(at(u"⋯")).diff);
    EXPECT_EQ(t.at(at(u"old")).diff, (DiffRef{"/r/a.swift", Review::Op::del, "old"}));
    EXPECT_EQ(t.at(at(u"− old")).diff, (DiffRef{"/r/a.swift", Review::Op::del, "old"}));
    EXPECT_EQ(t.at(at(u"+ new")).background, Tint::primary(0.14));
    EXPECT_EQ(t.at(at(u"+ new")).colour, Tint::primary());
}

TEST(ToolOutput, LinesMarkersAndLanguages) {
    EXPECT_TRUE(toolOutput("", Syntax::Lang::plain).empty());
    EXPECT_EQ(toolOutput("a\n", Syntax::Lang::plain).string(), "a\n");
    expectGolden("tool-read-swift", toolOutput("let x = \"s\" // c\n… 12 more\n…12 more", Syntax::Lang::swift));
    expectGolden("tool-plain-ansi", toolOutput("\x1b[31mred\x1b[0m\tdone\x07", Syntax::Lang::plain));
}

}  // namespace
}  // namespace vorn
