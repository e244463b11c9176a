#include <gtest/gtest.h>

#include "VornCore/agenttile/ClipVibe.h"
#include "VornCore/agenttile/GhostPrompt.h"
#include "VornCore/text/SecretSniff.h"

namespace vorn {
namespace {

using namespace std::chrono;

TEST(ClipVibe, ReadCases) {
    const system_clock::time_point now = system_clock::time_point(hours(1000));
    const std::string token = "ghp_a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6q7R8";
    const std::vector<std::string> png{"public.png"};
    const std::vector<std::string> concealed{std::string(SecretSniff::concealedType), "public.utf8-plain-text"};
    const std::vector<std::string> remoteConcealed{std::string(ClipVibe::remoteType), std::string(SecretSniff::concealedType)};
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::vector<std::string> types;
        std::optional<std::string> source;
        std::optional<seconds> age;
        std::string line;
        bool suspect;
    } cases[] = {
        {"nothing", std::nullopt, {}, std::nullopt, std::nullopt, "CLIP · EMPTY", false},
        {"empty text", "", {}, std::nullopt, seconds(5000), "CLIP · EMPTY", false},
        {"image", std::nullopt, png, std::nullopt, seconds(30), "CLIP · THIS MAC · IMAGE · JUST NOW · ⌘V → [image: …]", false},
        {"59 s", "a", {}, std::nullopt, seconds(59), "CLIP · THIS MAC · 1 LINE · JUST NOW · “a”", false},
        {"60 s", "a", {}, std::nullopt, seconds(60), "CLIP · THIS MAC · 1 LINE · 1M AGO · “a”", false},
        {"3599 s", "a", {}, std::nullopt, seconds(3599), "CLIP · THIS MAC · 1 LINE · 59M AGO · “a”", true},
        {"3600 s", "a\nb", {}, std::nullopt, seconds(3600), "CLIP · THIS MAC · 2 LINES · 1H AGO · “a”", true},
        {"600 s not stale", "a", {}, std::nullopt, seconds(600), "CLIP · THIS MAC · 1 LINE · 10M AGO · “a”", false},
        {"601 s stale", "a", {}, std::nullopt, seconds(601), "CLIP · THIS MAC · 1 LINE · 10M AGO · “a”", true},
        {"before start", "a", {}, std::nullopt, std::nullopt, "CLIP · THIS MAC · 1 LINE · BEFORE VORN STARTED · “a”", true},
        {"concealed remote", "hunter2", remoteConcealed, std::nullopt, seconds(1), "CLIP · REMOTE · CONCEALED · JUST NOW",
         false},
        {"concealed", "harmless", concealed, std::nullopt, seconds(1), "CLIP · THIS MAC · CONCEALED · JUST NOW", false},
        {"www host", "a", {}, "https://www.github.com/x", seconds(1), "CLIP · THIS MAC · GITHUB.COM · 1 LINE · JUST NOW · “a”",
         false},
        {"host without www", "a", {}, "https://docs.rs/x", seconds(1), "CLIP · THIS MAC · DOCS.RS · 1 LINE · JUST NOW · “a”",
         false},
        {"no host", "a", {}, "not a url", seconds(1), "CLIP · THIS MAC · 1 LINE · JUST NOW · “a”", false},
        {"token first line", token + "\nmore", {}, std::nullopt, seconds(1), "CLIP · THIS MAC · 2 LINES · JUST NOW · CONCEALED",
         false},
        {"image with text is text", "caption", png, std::nullopt, seconds(1), "CLIP · THIS MAC · 1 LINE · JUST NOW · “caption”",
         false},
        {"document and long first line", std::string(1000, 'w'), {}, std::nullopt, seconds(1),
         "CLIP · THIS MAC · 1 LINE · JUST NOW · ⌘V → DOCUMENT · “" + std::string(59, 'w') + "…”", false},
        {"60 characters kept", std::string(60, 'w'), {}, std::nullopt, seconds(1),
         "CLIP · THIS MAC · 1 LINE · JUST NOW · “" + std::string(60, 'w') + "”", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<system_clock::time_point> changed =
            c.age ? std::optional(now - *c.age) : std::nullopt;
        EXPECT_EQ(ClipVibe::read(c.text, c.types, c.source, changed, now), (ClipVibe{c.line, c.suspect}));
    }
}

TEST(GhostPrompt, SuggestionCases) {
    using R = GhostPrompt::Run;
    struct Case {
        const char* name;
        std::vector<R> runs;
        std::optional<std::string> suggestion;
    } cases[] = {
        {"dim suggestion", {{"❯ ", false}, {"run the tests", true}}, "run the tests"},
        {"typed after marker", {{"❯ fix", false}, {"x", true}}, std::nullopt},
        {"undimmed part", {{"❯ ", false}, {"run ", true}, {"the tests", false}}, std::nullopt},
        {"blank runs may be undimmed", {{"❯ ", false}, {" ", false}, {"try this", true}}, "try this"},
        {"marker alone", {{"❯", true}}, std::nullopt},
        {"only blank runs", {{"❯ ", false}, {"  ", true}, {"\t", false}}, std::nullopt},
        {"no marker", {{"> ", false}, {"all dim", true}}, std::nullopt},
        {"no runs", {}, std::nullopt},
        {"joined without separator", {{"❯", false}, {"run ", true}, {"  ", false}, {"it ", true}}, "run   it"},
    };
    for (const auto& c : cases) EXPECT_EQ(GhostPrompt::suggestion(c.runs), c.suggestion) << c.name;
}

TEST(GhostPrompt, RunsFromProbeJSON) {
    using R = GhostPrompt::Run;
    EXPECT_EQ(GhostPrompt::runsFromProbeJSON(R"([{"text":"❯ ","style":"bold=true"},{"text":"go","style":"fg=8,dim=true"},{"style":7},{"text":3}])"),
              (std::vector<R>{{"❯ ", false}, {"go", true}, {"", false}, {"", false}}));
    EXPECT_TRUE(GhostPrompt::runsFromProbeJSON(R"({"text":"x"})").empty());
    EXPECT_TRUE(GhostPrompt::runsFromProbeJSON("[1, {\"text\":\"x\"}]").empty());
    EXPECT_TRUE(GhostPrompt::runsFromProbeJSON("not json").empty());
    EXPECT_EQ(GhostPrompt::suggestion(GhostPrompt::runsFromProbeJSON(R"([{"text":"❯ "},{"text":"next","style":"dim=true"}])")),
              "next");
}

}  // namespace
}  // namespace vorn
