// The web view's page reader on pages of growing size: reading stays linear in the page's length
// (a page ten times longer takes about ten times as long), also for pages made of many scripts.
// Figures are ratios from this one run.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/web/PageText.h"
#include "bench/RatioReporter.h"

namespace {

std::string page(int sections, bool scripts) {
    std::string html = "<html><head><title>Bench</title></head><body>";
    for (int i = 0; i < sections; ++i) {
        html += "<h2>Section " + std::to_string(i) + "</h2><p>Some text &amp; more text, with a <a href=\"/s/" +
                std::to_string(i) + "\" target=\"_blank\">link</a>.</p>";
        if (scripts) html += "<script>var x" + std::to_string(i) + " = '<p>not shown</p>';</script>";
    }
    return html + "</body></html>";
}

void BM_ReadPage(benchmark::State& state) {
    const std::string html = page(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::PageText::read(html));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(html.size()));
}
BENCHMARK(BM_ReadPage)->Args({100, 0})->Args({1000, 0})->Args({100, 1})->Args({1000, 1});

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("1000 sections / 100 sections (plain)", "BM_ReadPage/1000/0", "BM_ReadPage/100/0");
        r.ratio("1000 sections / 100 sections (with scripts)", "BM_ReadPage/1000/1", "BM_ReadPage/100/1");
    });
}
