/*
 * Covers the choice of a new session, from the kinds on offer to the plan that starts one. The
 * probe command's output is reduced to a set of program names, that set decides which kinds are
 * offered, and a kind is then planned as a lane or as a terminal command. The order of the enum
 * carries through the probe and the offered list.
 */
#include <gtest/gtest.h>

#include "VornCore/agents/NewSession.h"

namespace vorn {
namespace {

using namespace NewSessions;
using K = NewSession;

TEST(NewSession, TableOfKinds) {
    struct Row {
        K kind;
        const char* raw;
        const char* title;
        // The shell has no program to probe for, which is why it is missing from the probe text
        // yet offered even when nothing was found.
        std::optional<std::string_view> binary;
        bool lane;
    };
    const Row rows[] = {{K::grok, "grok", "GROK", "grok", true},
                        {K::codex, "codex", "CODEX", "codex", true},
                        {K::drane, "drane", "DRANE", "drane", true},
                        {K::agy, "agy", "AGY", "agy", false},
                        {K::shell, "shell", "SHELL", std::nullopt, false}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(allCases<NewSession>()[i], rows[i].kind);
        EXPECT_EQ(rawValue(rows[i].kind), rows[i].raw);
        EXPECT_EQ(fromRaw<NewSession>(rows[i].raw), rows[i].kind);
        EXPECT_EQ(title(rows[i].kind), rows[i].title);
        EXPECT_EQ(binary(rows[i].kind), rows[i].binary);
        EXPECT_EQ(hasLane(rows[i].kind), rows[i].lane);
    }
    EXPECT_FALSE(fromRaw<NewSession>("Grok"));
    EXPECT_EQ(probe(), "command -v grok codex drane agy");
}

TEST(NewSession, FoundAndOffered) {
    // An alias line isn't a path to a program, so codex doesn't count as found here.
    EXPECT_EQ(found("/usr/local/bin/grok\ncodex: aliased to npx codex\n"), (std::set<std::string>{"grok"}));
    // Blank lines are skipped, and agy is reported once though two lines name it, one of them with
    // a carriage return.
    EXPECT_EQ(found("/opt/homebrew/bin/codex\n\n/usr/bin/agy\r\nagy\n"), (std::set<std::string>{"codex", "agy"}));
    EXPECT_TRUE(found("").empty());
    // The result follows the enum, not the set's alphabetical order, which would put agy before
    // codex. Names outside the table, such as zsh below, are ignored.
    EXPECT_EQ(NewSessions::offered({"agy", "codex"}), (std::vector<K>{K::codex, K::agy, K::shell}));
    EXPECT_EQ(NewSessions::offered({}), (std::vector<K>{K::shell}));
    EXPECT_EQ(NewSessions::offered({"grok", "codex", "drane", "agy", "zsh"}), std::vector<K>(allCases<K>().begin(), allCases<K>().end()));
}

TEST(NewSession, Plans) {
    struct Case {
        K kind;
        bool laneHolder;
        const char* shell;
        Plan plan;
    };
    // A lane needs both a kind that has one and a holder that supports lanes: codex without the
    // latter becomes a plain terminal command, and so does agy even with it. For the shell kind,
    // an empty value or a bare name like fish falls back to /bin/zsh, while a full path is used.
    const Case cases[] = {
        {K::shell, true, "", Plan::terminal({"/bin/zsh", "-l"})},
        {K::shell, false, "fish", Plan::terminal({"/bin/zsh", "-l"})},
        {K::shell, false, "/opt/homebrew/bin/fish", Plan::terminal({"/opt/homebrew/bin/fish", "-l"})},
        {K::agy, true, "/bin/zsh", Plan::terminal({"agy"})},
        {K::codex, false, "/bin/zsh", Plan::terminal({"codex"})},
        {K::codex, true, "/bin/zsh", Plan::lane("codex")},
        {K::grok, true, "", Plan::lane("grok")},
        {K::drane, true, "", Plan::lane("drane")},
    };
    for (const auto& c : cases) EXPECT_EQ(plan(c.kind, c.laneHolder, c.shell), c.plan) << rawValue(c.kind) << c.shell;
}

TEST(NewSession, CrewsAndTabs) {
    EXPECT_EQ(crew(K::grok, "web"), "WEB\u00B7GROK");
    EXPECT_EQ(crew(K::codex, "myapp"), "MYAPP\u00B7CODEX");
    EXPECT_EQ(crew(K::shell, "anything"), "SHELL");
    // An empty command counts as a match. Otherwise the last path component of the first word is
    // compared whole, so claude-dev doesn't pass.
    EXPECT_TRUE(hasDerodadodeTab({}));
    EXPECT_TRUE(hasDerodadodeTab({"/usr/local/bin/claude", "--resume"}));
    EXPECT_TRUE(hasDerodadodeTab({"claude"}));
    EXPECT_FALSE(hasDerodadodeTab({"claude-dev"}));
    EXPECT_FALSE(hasDerodadodeTab({"/bin/zsh", "-l"}));
}

}  // namespace
}  // namespace vorn
