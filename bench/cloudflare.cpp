// Cost of the Cloudflare dashboard, printed as ratios from one run: a full read against a loopback
// API that answers every request after 200 ms, against 3 and against 18 times that latency (two
// requests in order and sixteen together come to three latencies; one at a time would be eighteen);
// one rebuild of a large snapshot at 1400 × 820 and 900 × 600, and a sweep of 60 sizes, against
// creating the same number of plain layers.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Layer.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/LocalWindowServer.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/MotionPreference.h"
#include "bench/RatioReporter.h"
#include "tests/support/LoopbackHTTPServer.h"

namespace {

using namespace vorn;

// In seconds. The server's delay and the divisors in `main` both use it, so they change together:
// 3 latencies are 0.6 s and 18 are 3.6 s.
constexpr double kLatency = 0.2;

// The loop runs on its default clock, not a manual one, because the full read waits for replies
// that take real time.
struct Stage {
    RunLoop loop;
    Stage() {
        RunLoop::setMain(&loop);
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        MotionPreference::setReduceMotion(true);
    }
};
// Built at the first call and kept until the program exits, so the main-loop pointer stays valid
// for every benchmark.
Stage& stage() {
    static Stage s;
    return s;
}

// The first matching branch wins. `/client/v4/accounts` is 19 characters long, so the length check
// admits the bare account list only; longer paths under it go on to the zone and GraphQL tests,
// and the rest get an empty result list.
test::LoopbackHTTPServer::Reply answer(const test::LoopbackHTTPServer::Request& r) {
    std::string body = R"({"success":true,"result":[]})";
    if (r.path.rfind("/client/v4/accounts", 0) == 0 && r.path.size() == 19)
        body = R"({"success":true,"result":[{"id":"acc","name":"Bench"}]})";
    else if (r.path.find("/zones") != std::string::npos)
        body = R"({"success":true,"result":[{"id":"z1","name":"a.example"}]})";
    else if (r.path.find("/graphql") != std::string::npos)
        body = R"({"data":{"viewer":{"accounts":[{}],"zones":[]}}})";
    // The delay goes with every reply, whichever branch chose the body.
    return {200, body, kLatency};
}

void BM_FullRead(benchmark::State& state) {
    Stage& s = stage();
    test::LoopbackHTTPServer server(answer);
    char dir[] = "/tmp/vorn-cf-bench-XXXXXX";
    const std::string tool = std::string(::mkdtemp(dir)) + "/security";
    std::ofstream(tool) << "#!/bin/sh\nprintf 'tok\\n'\n";
    ::chmod(tool.c_str(), 0700);
    CloudflareAPIClient::Settings settings;
    settings.apiBase = server.url();
    settings.securityTool = tool;
    auto client = std::make_shared<CloudflareAPIClient>(s.loop, settings);
    for (auto _ : state) {
        bool done = false;
        // The callback sets a flag on this stack frame, so the loop is run until it has fired;
        // only then does the flag go out of scope and the next read begin.
        client->fetch([&](Cloudflare::Snapshot) { done = true; });
        while (!done) s.loop.runOnce(0.01);
    }
}
// Real time is needed because the read is mostly waiting, which CPU time would hardly show. Both
// the fixed count and the real-time setting become part of the result's name, and `main` looks it
// up by that full name.
BENCHMARK(BM_FullRead)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every value follows from its index, so each run lays out the same content. The remainders mix
// the states: 5 of the 20 tunnels are down, and two thirds of the workers have a non-zero last
// field.
Cloudflare::Snapshot large() {
    Cloudflare::Snapshot s;
    s.fetchedAt = 1'791'196'200;
    s.account = Cloudflare::Account{"acc", "Bench Account"};
    for (int i = 0; i < 50; ++i) s.zones.push_back({"z" + std::to_string(i), "zone" + std::to_string(i) + ".example", "active", "Free", false});
    for (int i = 0; i < 100; ++i) s.workers.push_back({"worker-" + std::to_string(i), s.fetchedAt - i * 600, i * 10, i % 3});
    for (int i = 0; i < 100; ++i) s.databases.push_back({"d" + std::to_string(i), "db" + std::to_string(i), i * 1000, i % 7});
    for (int i = 0; i < 100; ++i) s.namespaces.push_back({"kv" + std::to_string(i), "NS" + std::to_string(i)});
    for (int i = 0; i < 20; ++i) s.tunnels.push_back({"t" + std::to_string(i), "tunnel" + std::to_string(i), i % 4 ? "healthy" : "down", i});
    // The day is joined to a fixed "0", which works for `d + 1` from 1 to 9; the loop uses 1 to 7.
    for (int d = 0; d < 7; ++d) s.traffic.push_back({"2026-10-0" + std::to_string(d + 1), {1000 * (d + 1), 1 << 20, d * 10, 100, 50}});
    return s;
}

// Calls `stage()` first, so the main loop, the window server and reduced motion are in place
// before the view is made. The locale is set here so that the text laid out does not hang on the
// machine's settings.
std::shared_ptr<CloudflareView> view(double w, double h) {
    stage();
    auto v = std::make_shared<CloudflareView>(CGRect(0, 0, w, h));
    v->snapshot = std::make_shared<const Cloudflare::Snapshot>(large());
    v->locale = "en_US";
    return v;
}

std::size_t layerCount(const Layer& l) {
    std::size_t n = 1;
    for (const auto& sub : l.sublayers()) n += layerCount(*sub);
    return n;
}

// The section is chosen before the timing starts, and `BM_PlainLayers` picks the same one, so both
// count the same tree.
void BM_Rebuild(benchmark::State& state) {
    auto v = view(double(state.range(0)), double(state.range(1)));
    v->setSection(Cloudflare::Section::storage);
    for (auto _ : state) v->rebuild();
    state.counters["layers"] = double(layerCount(*v->layer()));
}
BENCHMARK(BM_Rebuild)->Args({1400, 820})->Args({900, 600})->Unit(benchmark::kMicrosecond);

// One iteration covers all 60 sizes, from 800 × 500 up to 1390 × 795. The next starts again at the
// smallest, so every `setFrame` brings a size different from the last.
void BM_ResizeSweep(benchmark::State& state) {
    auto v = view(1400, 820);
    for (auto _ : state)
        for (int i = 0; i < 60; ++i) {
            v->setFrame(CGRect(0, 0, 800 + i * 10, 500 + i * 5));
            v->layout();
        }
}
BENCHMARK(BM_ResizeSweep)->Unit(benchmark::kMillisecond);

// Takes its count from a view that was really rebuilt, so it follows changes to the dashboard
// without a number to keep up to date. The root made here comes on top of the `n` layers added to
// it.
void BM_PlainLayers(benchmark::State& state) {
    auto v = view(double(state.range(0)), double(state.range(1)));
    v->setSection(Cloudflare::Section::storage);
    v->rebuild();
    const std::size_t n = layerCount(*v->layer());
    for (auto _ : state) {
        auto root = Layer::make();
        for (std::size_t i = 0; i < n; ++i) root->addSublayer(Layer::make());
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_PlainLayers)->Args({1400, 820})->Args({900, 600})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // This result is compared with a computed time instead of another benchmark, so it is read
        // from the table directly. Values are in nanoseconds, hence the 1e9: a read of 600 ms
        // prints 1.00 and 0.17.
        auto read = r.ns.find("BM_FullRead/iterations:3/real_time");
        if (read != r.ns.end()) {
            std::printf("%-52s %8.2f×\n", "full read ÷ 3 latencies", read->second / (3 * kLatency * 1e9));
            std::printf("%-52s %8.2f×\n", "full read ÷ 18 latencies", read->second / (18 * kLatency * 1e9));
        }
        r.ratio("rebuild 1400×820 ÷ as many plain layers", "BM_Rebuild/1400/820", "BM_PlainLayers/1400/820");
        r.ratio("rebuild 900×600 ÷ as many plain layers", "BM_Rebuild/900/600", "BM_PlainLayers/900/600");
        r.ratio("60-size sweep ÷ plain layers of one 1400×820 rebuild", "BM_ResizeSweep", "BM_PlainLayers/1400/820");
    });
}
