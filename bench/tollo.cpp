// Fleet comms against the cheapest pass over the same input, so the ratios say what the rules cost:
//   - Tollo.radar + needs + seats on generated radar documents of 100, 1,000 and 10,000 channels
//     (about 50 rows each), beside a bare JSON parse of the same bytes;
//   - one panel rebuild per scroll step over a ledger of 5,000 claims, beside creating as many plain
//     layers as the rebuild draws.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/graphics/Layer.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/tollo/TolloView.h"
#include "bench/RatioReporter.h"
#include "VornCore/tollo/Tollo.h"

namespace {

using namespace vorn;
using nlohmann::json;

// A channel with 10 listeners, 10 claims, 5 decisions, 5 requests, 10 envelopes and 10 seat rows.
std::string document(int channels) {
    json doc = {{"shape_version", 3}, {"as_of", "2027-01-15T08:00:00.000Z"}, {"identity", {{"id", "vorn@studio"}}}};
    json list = json::array();
    // Every 17th channel is down, starting with channel 0: of 100 channels those are 0, 17, 34,
    // 51, 68 and 85.
    for (int c = 0; c < channels; ++c) {
        json ch = {{"channel", "ch-" + std::to_string(c)}, {"status", c % 17 ? "ok" : "down"}, {"last_seq", c},
                   {"last_ts", "2027-01-15T07:00:00.000Z"}};
        // The row lists need no setup: indexing a missing key gives null, and push_back turns null
        // into an array. The remainders mix the states, so that of ten rows four listeners are
        // gone, three claims are stalled and two seats are blocked.
        for (int i = 0; i < 10; ++i) {
            ch["listeners"].push_back({{"actor", "agent:a" + std::to_string(i)}, {"state", i % 3 ? "held" : "gone"}, {"age_s", i * 60}});
            ch["claims"].push_back({{"claim_id", "c" + std::to_string(i)}, {"holder", "agent:a1"}, {"state", i % 4 ? "held" : "stalled"}});
            ch["recent"].push_back({{"seq", i}, {"kind", "note"}, {"actor", "agent:a2"}, {"title", "envelope title"}});
            ch["seat_status"].push_back({{"actor", "agent:a" + std::to_string(i)}, {"state", i % 5 ? "busy" : "blocked"}});
        }
        for (int i = 0; i < 5; ++i) {
            ch["decisions_pending"].push_back({{"nonce", "n" + std::to_string(i)}, {"title", "Decide"}, {"choices", {"yes", "no"}}});
            ch["requests_open"].push_back({{"req_id", "r" + std::to_string(i)}, {"title", "More disk"}, {"seconders", i}});
        }
        list.push_back(ch);
    }
    doc["channels"] = list;
    return doc.dump();
}

void BM_RadarNeedsSeats(benchmark::State& state) {
    // Generated before the loop, so building the document is not timed. BM_BareParse calls the
    // same generator with the same counts and therefore parses identical bytes.
    const std::string bytes = document(int(state.range(0)));
    for (auto _ : state) {
        auto read = Tollo::radar(bytes);
        // std::get throws if radar returned anything but a snapshot, so a document it turns down
        // cannot pass as a fast result. The reference points into read, which lives to the end of
        // the iteration.
        const auto& s = std::get<Tollo::Snapshot>(read);
        benchmark::DoNotOptimize(Tollo::needs(s));
        benchmark::DoNotOptimize(Tollo::seats(s));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_RadarNeedsSeats)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BareParse(benchmark::State& state) {
    const std::string bytes = document(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(bytes, nullptr, false));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_BareParse)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Makes the ledger view with 5,000 claims, rebuilds it once and reports through layers how many
// direct sublayers that gave. BM_PlainLayers needs just this count, while BM_PanelScrollStep goes
// on using the view.
std::shared_ptr<TolloView> ledgerPanel(size_t& layers) {
    // This setting belongs to the process and not to the view, so it stays on for the benchmarks
    // that follow.
    MotionPreference::setReduceMotion(true);
    Tollo::Snapshot s;
    s.asOf = 1'800'000'000;
    Tollo::Channel c;
    c.name = "ops";
    c.known = true;
    for (int i = 0; i < 5000; ++i) {
        Tollo::Claim claim;
        claim.claimId = "claim-" + std::to_string(i);
        claim.holder = "agent:builder";
        // Claims 0, 7, 14 and so on up to 4,998 are stalled, which makes 715 of the 5,000.
        claim.state = i % 7 ? "held" : "stalled";
        c.claims.push_back(claim);
    }
    s.channels = {c};
    auto view = std::make_shared<TolloView>(CGRect(0, 0, 1400, 820));
    // A fixed time 60 seconds after asOf, so what is drawn does not depend on when the benchmark
    // runs.
    view->now = [] { return 1'800'000'060.0; };
    view->snapshot = std::make_shared<Tollo::Snapshot>(s);
    view->setSection(Tollo::Section::ledger);
    view->rebuild();
    // Read after the rebuild, since the count is of the layers that the rebuild put there.
    layers = view->layer()->sublayers().size();
    return view;
}

void BM_PanelScrollStep(benchmark::State& state) {
    size_t layers = 0;
    auto view = ledgerPanel(layers);
    int64_t offset = 0;
    for (auto _ : state) {
        // Moves the offset by one each time and starts again at 0 after 3,999, so two rebuilds in
        // a row never have the same offset.
        view->scroll.offsets["LEDGER"] = offset++ % 4000;
        view->rebuild();
    }
    // Shown beside the time, so a change in the ratio can be told apart from a change in how much
    // is drawn.
    state.counters["layers"] = double(layers);
}
BENCHMARK(BM_PanelScrollStep)->Unit(benchmark::kMicrosecond);

void BM_PlainLayers(benchmark::State& state) {
    size_t layers = 0;
    (void)ledgerPanel(layers);
    // Makes the counted number of layers plus a root to hold them. The tree is released at the end
    // of each iteration, so freeing it is timed too.
    for (auto _ : state) {
        auto root = Layer::make();
        for (size_t i = 0; i < layers; ++i) root->addSublayer(Layer::make());
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_PlainLayers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // The argument given to Arg is appended to the benchmark's name, as in
        // "BM_BareParse/1000". These strings must therefore match the registered counts.
        for (const char* n : {"100", "1000", "10000"})
            r.ratio(std::string("radar+needs+seats / bare parse, ") + n + " channels",
                    std::string("BM_RadarNeedsSeats/") + n, std::string("BM_BareParse/") + n);
        r.ratio("panel rebuild per scroll step / plain layers", "BM_PanelScrollStep", "BM_PlainLayers");
    });
}
