#include <gtest/gtest.h>

#include "VornCore/agenttile/HailPrompts.h"
#include "VornCore/agenttile/HailText.h"

#include <random>

namespace vorn {
namespace {

using HailText::Kind;

struct PrepareCase {
    const char* name;
    std::string typed;
    std::string text;
    Kind kind;
    std::int64_t removed;
    std::int64_t lines;
    std::vector<std::string> commands;
    std::optional<std::string> unclosed;
    std::vector<std::string> risks;
    std::optional<std::string> badge;
    bool warn;
    bool confirm;
    std::optional<std::string> reason;
};

TEST(HailText, PrepareCases) {
    const PrepareCase cases[] = {
        {"blank", "  \n\t ", "", Kind::chat, 0, 0, {""}, {}, {}, {}, false, false, {}},
        {"colour escapes", "hello\x1b[31mred\x1b[0m", "hellored", Kind::chat, 2, 1, {"hellored"}, {}, {}, "2 HIDDEN",
         true, false, {}},
        {"OSC to BEL", "a\x1b]0;title\x07" "b", "ab", Kind::chat, 1, 1, {"ab"}, {}, {}, "1 HIDDEN", true, false, {}},
        {"OSC to ESC backslash", "a\x1b]8;;x\x1bZ\x1b\\b", "ab", Kind::chat, 1, 1, {"ab"}, {}, {}, "1 HIDDEN", true,
         false, {}},
        {"unterminated OSC", "keep\x1b]0;never ends", "keep", Kind::chat, 1, 1, {"keep"}, {}, {}, "1 HIDDEN", true,
         false, {}},
        {"unterminated CSI", "keep\x1b[12", "keep", Kind::chat, 1, 1, {"keep"}, {}, {}, "1 HIDDEN", true, false, {}},
        {"ESC last", "x\x1b", "x", Kind::chat, 1, 1, {"x"}, {}, {}, "1 HIDDEN", true, false, {}},
        {"ESC and one", "a\x1b" "Mb", "ab", Kind::chat, 1, 1, {"ab"}, {}, {}, "1 HIDDEN", true, false, {}},
        {"CR counted", "a\r\nb", "a\nb", Kind::chat, 1, 2, {"a\nb"}, {}, {}, "1 HIDDEN", true, false, {}},
        {"C1 and DEL", "a\x7f" "b\xc2\x85" "c", "abc", Kind::chat, 2, 1, {"abc"}, {}, {}, "2 HIDDEN", true, false, {}},
        {"empty inner lines count", "a\n\nb", "a\n\nb", Kind::chat, 0, 3, {"a\n\nb"}, {}, {}, {}, false, false, {}},
        {"two-line chat", "one\ntwo", "one\ntwo", Kind::chat, 0, 2, {"one\ntwo"}, {}, {}, {}, false, false, {}},
        {"single quote", "!echo 'it''s", "!echo 'it''s", Kind::shell, 0, 1, {"echo 'it''s"}, "'", {},
         "CMD · UNCLOSED '", true, true, "UNCLOSED ' — THE SHELL WOULD WAIT FOR MORE"},
        // The opener left open is "$(": there is no quote in this text.
        {"command substitution", "!echo $(date", "!echo $(date", Kind::shell, 0, 1, {"echo $(date"}, "$(", {},
         "CMD · UNCLOSED $(", true, true, "UNCLOSED $( — THE SHELL WOULD WAIT FOR MORE"},
        {"quotes around substitution", "!echo \"$(date \"", "!echo \"$(date \"", Kind::shell, 0, 1,
         {"echo \"$(date \""}, "\"", {}, "CMD · UNCLOSED \"", true, true,
         "UNCLOSED \" — THE SHELL WOULD WAIT FOR MORE"},
        {"comment hides quote", "!echo a # don't", "!echo a # don't", Kind::shell, 0, 1, {"echo a # don't"}, {}, {},
         "CMD", false, false, {}},
        {"hash glued to word", "!echo a#'", "!echo a#'", Kind::shell, 0, 1, {"echo a#'"}, "'", {}, "CMD · UNCLOSED '",
         true, true, "UNCLOSED ' — THE SHELL WOULD WAIT FOR MORE"},
        {"escaped quote", "!echo \\'x", "!echo \\'x", Kind::shell, 0, 1, {"echo \\'x"}, {}, {}, "CMD", false, false, {}},
        {"risks in table order", "!sudo rm -rf /tmp/x", "!sudo rm -rf /tmp/x", Kind::shell, 0, 1,
         {"sudo rm -rf /tmp/x"}, {}, {"rm -rf", "sudo"}, "CMD · RISKY", true, true, "RISKY: RM -RF, SUDO"},
        {"joined lines", "!ls \\\n  -la", "!ls \\\n  -la", Kind::shell, 0, 2, {"ls   -la"}, {}, {}, "CMD · JOINED", true,
         true, "THESE LINES JOIN INTO ONE COMMAND: ls   -la"},
        {"two commands", "!ls\npwd", "!ls\npwd", Kind::shell, 0, 2, {"ls", "pwd"}, {}, {}, "CMD · 2 LINES", true, true,
         "THIS ! COMMAND HAS 2 LINES — EACH WOULD RUN"},
        {"slash lines", "/review\nnow\nplease", "/review\nnow\nplease", Kind::slash, 0, 3, {"/review\nnow\nplease"}, {},
         {}, "SLASH · 3 LINES", true, true, "THIS / COMMAND HAS 3 LINES — EACH WOULD RUN"},
        {"curl pipe", "!curl -s x | sudo bash", "!curl -s x | sudo bash", Kind::shell, 0, 1, {"curl -s x | sudo bash"},
         {}, {"sudo", "curl | sh"}, "CMD · RISKY", true, true, "RISKY: SUDO, CURL | SH"},
        {"force push", "!git push origin main --force", "!git push origin main --force", Kind::shell, 0, 1,
         {"git push origin main --force"}, {}, {"force push"}, "CMD · RISKY", true, true, "RISKY: FORCE PUSH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HailText::Prepared p = HailText::prepare(c.typed);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.removed, c.removed);
        EXPECT_EQ(p.lines, c.lines);
        EXPECT_EQ(p.commands, c.commands);
        EXPECT_EQ(p.unclosed, c.unclosed);
        EXPECT_EQ(p.risks, c.risks);
        const auto badge = p.badge();
        EXPECT_EQ(badge ? std::optional(badge->text) : std::nullopt, c.badge);
        EXPECT_EQ(badge && badge->warn, c.warn);
        EXPECT_EQ(p.needsConfirm(), c.confirm);
        EXPECT_EQ(p.reason(), c.reason);
    }
}

TEST(HailText, ControlScalars) {
    for (char32_t c : {U'\0', U'\r', U'\x1b', U'\x7f', U'\x85', U'\x9f'}) EXPECT_TRUE(HailText::isControl(c)) << static_cast<std::uint32_t>(c);
    for (char32_t c : {U'\t', U'\n', U' ', U'\xa0', U'é'}) EXPECT_FALSE(HailText::isControl(c)) << static_cast<std::uint32_t>(c);
}

TEST(HailText, NestedOpenersReportTheOutermost) {
    EXPECT_EQ(HailText::firstUnclosed("echo \"$(ls '"), "\"");
    EXPECT_EQ(HailText::firstUnclosed("f() { echo (x) "), "{");
    EXPECT_EQ(HailText::firstUnclosed("echo `date` ) }"), std::nullopt);
    EXPECT_EQ(HailText::firstUnclosed("# it's a comment\necho 'x"), "'");
}

TEST(HailPrompts, PickNeverRepeatsTheLastPrompt) {
    std::mt19937_64 rng(7);
    std::optional<std::string> last;
    for (int i = 0; i < 500; ++i) {
        const std::string next = HailPrompts::pick(last, rng);
        EXPECT_NE(std::optional(next), last);
        EXPECT_NE(std::find(HailPrompts::all.begin(), HailPrompts::all.end(), next), HailPrompts::all.end());
        last = next;
    }
    EXPECT_EQ(HailPrompts::all.size(), 18u);
    EXPECT_EQ(HailPrompts::all.front(), "Make it so: run the tests, fix what fails");
}

}  // namespace
}  // namespace vorn
