// The agent tile's text helpers on large inputs, each beside one ICU pass of the trivial pattern \S+
// over the same text (the baseline every ratio is taken against):
//   - HailText.prepare on a 100 KB paste (it runs on every keystroke);
//   - LinkFinder.links + paths on a 16,000-character message and on 1 MB of dense transcript text
//     holding a long slash-free word and a long dotted path (the path pattern must stay linear);
//   - Syntax.tokens over 1 MB of code, line by line.
#include <benchmark/benchmark.h>

#include <string>

#include "VornCore/agenttile/HailText.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/agenttile/Syntax.h"
#include "VornCore/text/IcuRegex.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Utf16Text.h"

namespace {

using namespace vorn;

std::string repeatTo(const std::string& unit, std::size_t size) {
    std::string out;
    while (out.size() < size) out += unit;
    out.resize(size);
    return out;
}

const std::string& paste() {
    static const std::string text = "!" + repeatTo("echo \"$(date)\" && ls -la src/app | grep main \\\n", 100'000);
    return text;
}

const std::string& message() {
    static const std::string text = repeatTo(
        "See https://example.com/docs/guide.html (and src/app/main.rs:42:7). Then ./tools/run.sh, ~/notes/today.md "
        "and mailto:al@example.com, www.example.org; the word lorem ipsum dolor sit amet.\n",
        16'000);
    return text;
}

const std::string& dense() {
    static const std::string text = [] {
        std::string t = repeatTo("tool · Read src/a/b/c.rs:1 → https://x.io/a?b=c ok; ", 500'000);
        t += " " + std::string(200'000, 'w') + " ";  // a long slash-free word
        std::string dotted = "a";
        while (dotted.size() < 200'000) dotted += "/b.c.d";  // a long dotted path
        t += dotted + ".rs ";
        return repeatTo(t, 1'000'000);
    }();
    return text;
}

const std::string& code() {
    static const std::string text = repeatTo(
        "    let value = Foo::parse(\"a \\\"quoted\\\" string\", 1.5e3) // note the 0x1F\n"
        "    if x > 10 { return Some(Bar { id: 42_000 }); } else { break; }\n",
        1'000'000);
    return text;
}

// The baseline: one ICU pass of \S+ over the same text, matches counted.
void baseline(benchmark::State& state, const std::string& text) {
    static const IcuRegex pattern(R"(\S+)");
    const std::u16string u = Utf16Text::fromUtf8(text);
    for (auto _ : state) {
        auto found = pattern.rangesWithin(u, 100000);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Baseline_Paste(benchmark::State& s) { baseline(s, paste()); }
void BM_HailTextPrepare_Paste(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(HailText::prepare(paste()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste().size()));
}

void BM_Baseline_Message(benchmark::State& s) { baseline(s, message()); }
void BM_LinksPaths_Message(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(LinkFinder::links(message()));
        benchmark::DoNotOptimize(LinkFinder::paths(message()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message().size()));
}

void BM_Baseline_Dense(benchmark::State& s) { baseline(s, dense()); }
void BM_LinksPaths_Dense(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        found = LinkFinder::links(dense()).size() + LinkFinder::paths(dense()).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dense().size()));
}

void BM_Baseline_Code(benchmark::State& s) { baseline(s, code()); }
void BM_SyntaxTokens_Code(benchmark::State& state) {
    const auto lines = UnicodeText::split(code(), '\n', true);
    for (auto _ : state)
        for (std::string_view line : lines) benchmark::DoNotOptimize(Syntax::tokens(line, Syntax::Lang::rust));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code().size()));
}

BENCHMARK(BM_Baseline_Paste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HailTextPrepare_Paste)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Message)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinksPaths_Message)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Dense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinksPaths_Dense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_Code)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyntaxTokens_Code)->Unit(benchmark::kMillisecond);

}  // namespace
