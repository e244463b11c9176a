// The transcript view's costs: a relayout of 160 real-shape items at 900 points against laying out
// the same texts unstyled; one viewport draw of a long and of a short transcript (they should
// match); and the main-thread cost of one appended lane item at 100, 1,000 and 10,000 items, which
// must stay flat. Compare the figures of one run as ratios.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/RichText.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/theme/Theme.h"

namespace {

using namespace vorn;
using AgentStream::Item;
using AgentStream::Kind;

// Items in the shapes a session really has: prompts, markdown replies with a list and a fence,
// tool calls with output, and edits.
Item one(std::size_t i) {
    {
        Item it;
        it.id = "i" + std::to_string(i);
        it.at = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000 + i));
        switch (i % 4) {
            case 0: it.kind = Kind::hail; it.tag = "HAIL"; it.text = "Please fix the parser in Sources/lex.swift and run the tests"; break;
            case 1:
                it.kind = Kind::says;
                it.tag = "SAYS";
                it.text = "## Plan\n- read **lex.swift**\n- fix `advance()`\n1. run tests\n```swift\nlet a = 1\nreturn a\n```\nDone, see https://example.com.";
                break;
            case 2: it.kind = Kind::tool; it.tag = "BASH"; it.text = "swift test"; it.detail = "Test Suite passed\nExecuted 12 tests\n… 40 more"; break;
            default:
                it.kind = Kind::tool;
                it.tag = "EDIT";
                it.text = "lex.swift";
                it.change = CodeChange::Change{"/p/lex.swift", 2, 1, {{CodeChange::Line::Op::add, "let x = 1"}}, false};
        }
        return it;
    }
}

std::vector<Item> items(std::size_t n) {
    std::vector<Item> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(one(i));
    return out;
}

void BM_RelayoutStyled(benchmark::State& state) {
    StreamView view(CGRect(0, 0, 900, 100));
    view.items = items(160);
    for (auto _ : state) {
        view.items[0].text += " ";  // a changed list: nothing is reused from the last pass
        for (auto& it : view.items) it.id += "x";
        view.relayout();
    }
}
BENCHMARK(BM_RelayoutStyled)->Unit(benchmark::kMillisecond);

void BM_LayoutUnstyled(benchmark::State& state) {
    const auto all = items(160);
    for (auto _ : state) {
        double h = 0;
        for (const Item& it : all) {
            RichRun run;
            run.text = it.text;
            run.font = Font::system(13);
            h += RichTextLayout({RichParagraph{{run}, 0, 0, 0, std::nullopt}}, 804).height();
        }
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_LayoutUnstyled)->Unit(benchmark::kMillisecond);

void drawViewport(benchmark::State& state, std::size_t n) {
    StreamView view(CGRect(0, 0, 900, 100));
    view.items = items(n);
    view.relayout();
    Bitmap bitmap(900, 600);
    GraphicsContext ctx(bitmap);
    const CGRect viewport(0, std::max(0.0, view.frame().size.height - 600), 900, 600);
    for (auto _ : state) view.draw(ctx, viewport);
}
void BM_DrawViewport160(benchmark::State& state) { drawViewport(state, 160); }
void BM_DrawViewport10(benchmark::State& state) { drawViewport(state, 10); }
BENCHMARK(BM_DrawViewport160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawViewport10)->Unit(benchmark::kMillisecond);

void BM_AppendLaneItem(benchmark::State& state) {
    StreamView view(CGRect(0, 0, 900, 100));
    view.items = items(static_cast<std::size_t>(state.range(0)));
    view.relayout();
    std::size_t next = view.items.size();
    for (auto _ : state) {
        Item it = one(next);
        it.id = "n" + std::to_string(next++);
        view.append({it});
    }
}
BENCHMARK(BM_AppendLaneItem)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (one run):\n");
    reporter.ratio("relayout of 160 items / unstyled layout of their texts", "BM_RelayoutStyled", "BM_LayoutUnstyled");
    reporter.ratio("viewport draw, 160 rows / 10 rows", "BM_DrawViewport160", "BM_DrawViewport10");
    reporter.ratio("appended item at 1,000 / at 100", "BM_AppendLaneItem/1000", "BM_AppendLaneItem/100");
    reporter.ratio("appended item at 10,000 / at 100", "BM_AppendLaneItem/10000", "BM_AppendLaneItem/100");
    benchmark::Shutdown();
    return 0;
}
