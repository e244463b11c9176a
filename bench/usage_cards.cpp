// Cost of the usage meters and the instrument cards, printed as ratios from one run:
// - one local Claude estimate over 200 transcripts (2 GB in all; VORN_BENCH_USAGE_MB sets another
//   total) against reading the same bytes raw;
// - one grok sum over 1,000 Drane sessions against the same raw read;
// - the main thread's share of one Wi-Fi, CPU (200 cores) and memory tick with their cards open, the
//   process walk's start included, against an empty tick.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/simdesk/Desk.h"
#include "Platform/files/AtomicFile.h"
#include "Vorn/cards/InfoCards.h"
#include "Vorn/usage/UsageReaders.h"
#include "bench/DeskStage.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

// Builds a large tree of fake transcripts and session records in a scratch home, then times the
// usage readers over it and the instrument cards' ticks. One shared stage, made on first use,
// holds the simulated desk, the file lists and the event loop, so the benchmarks all work on the
// same fixtures. Each measurement has a baseline: the readers are set against reading the same
// files whole, and the open cards against the same ticks with nothing shown. The main function
// pairs them by benchmark name and prints the ratios.
double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Formats in UTC, as the literal Z requires. The fraction of a second is cut off and written as
// .000, so 12.9 s becomes 12.000Z.
std::string iso(double at) {
    const time_t t = time_t(at);
    struct tm g {};
    gmtime_r(&t, &g);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &g);
    return buf;
}

// The desk is declared first and so destroyed last: it outlives the simulated desk built on its
// loop, and its home path is still valid when the destructor body deletes the folder.
struct Stage {
    bench::DeskStage desk{"usage-cards"};
    std::shared_ptr<Desk> simulated;
    UsageSources sources;
    std::vector<std::string> transcripts, records;
    Stage() {
        simulated = std::make_shared<Desk>(desk.loop);
        Desk::install(simulated);
        DeskDisplay d;
        d.id = 1;
        d.frame = CGRect(0, 0, 1440, 900);
        d.uuid = "UUID-1";
        simulated->setDisplays({d});
        desk.loop.drain();
        sources.home = desk.home;
        const char* mb = std::getenv("VORN_BENCH_USAGE_MB");
        const double total = (mb ? std::atof(mb) : 2048) * 1024 * 1024;
        const double now = wallNow();
        // One transcript's worth of lines: assistant turns with usage (three blocks of one message),
        // user lines without.
        std::string chunk;
        // Stamps step back an hour per turn and wrap after 150, so they span 0 to 149 hours before
        // now, a little over six days.
        for (int i = 0; chunk.size() < 1'000'000; ++i) {
            const std::string stamp = iso(now - 3600.0 * (i % 150));
            const std::string usage = R"({"timestamp":")" + stamp + R"(","requestId":"req_)" + std::to_string(i) +
                                      R"(","message":{"id":"msg_)" + std::to_string(i) +
                                      R"(","role":"assistant","usage":{"input_tokens":1200,"output_tokens":300,"cache_read_input_tokens":40000,"cache_creation_input_tokens":900},"content":[{"type":"text","text":"Reading the file and making the change now."}]}})" "\n";
            // The three lines are identical, ids included. Adding up every line would give 3,600
            // input tokens for a message that used 1,200.
            chunk += usage + usage + usage;
            chunk += R"({"timestamp":")" + stamp + R"(","type":"user","message":{"role":"user","content":"please carry on with the next step of the plan"}})" "\n";
        }
        // Files are filled in whole chunks, so each one overshoots. With the default 2048 MB the
        // share is 10,737,418 bytes, which takes 11 chunks of about 1 MB. A total of 0 leaves 200
        // empty files.
        const size_t perFile = size_t(total / 200);
        for (int f = 0; f < 200; ++f) {
            // The modulo spreads the 200 files over 20 project folders, ten in each.
            const std::string dir = desk.home + "/.claude/projects/-work-p" + std::to_string(f % 20);
            std::filesystem::create_directories(dir);
            const std::string path = dir + "/t" + std::to_string(f) + ".jsonl";
            std::ofstream out(path, std::ios::binary);
            for (size_t written = 0; written < perFile; written += chunk.size()) out << chunk;
            transcripts.push_back(path);
        }
        std::string record;
        // Turns lie 30 minutes apart, the oldest 39 × 1800 s = 19.5 hours back. Each is followed
        // by a tool call line that carries no cost or usage, so the reader also has lines to pass
        // over.
        for (int i = 0; i < 40; ++i)
            record += R"({"type":"turn_complete","provider":"xai","ts":")" + iso(now - 1800.0 * i) +
                      R"(","cost_usd":0.012,"model":"grok-4","usage":{"input_tokens":900,"output_tokens":200}})" "\n" +
                      R"({"type":"tool_call","name":"read_file","args":{"path":"src/main.cpp"}})" "\n";
        for (int s = 0; s < 1000; ++s) {
            const std::string dir = desk.home + "/.drane/sessions/s" + std::to_string(s);
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/record.jsonl", std::ios::binary) << record;
            records.push_back(dir + "/record.jsonl");
        }
    }
    // Gigabytes of fixtures are not left behind in the temporary folder.
    ~Stage() {
        // The error code overload reports failure without throwing, which matters in a destructor.
        std::error_code ec;
        std::filesystem::remove_all(desk.home, ec);
    }
};

// The fixtures are written on the first call, whichever benchmark makes it. Callers therefore
// reach the stage before their timed loop starts.
Stage& stage() {
    static Stage s;
    return s;
}

void rawRead(benchmark::State& state, const std::vector<std::string>& files) {
    for (auto _ : state)
        for (const auto& f : files) benchmark::DoNotOptimize(readWholeFile(f, 1ull << 30));
}

void BM_ClaudeLocalEstimate(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) benchmark::DoNotOptimize(UsageReaders::claudeLocalStatus(s.sources, wallNow(), std::nullopt, std::nullopt, std::nullopt));
}
// The fixed iteration count becomes part of the reported name, as "/iterations:2", and the ratio
// in main looks it up in that form.
BENCHMARK(BM_ClaudeLocalEstimate)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TranscriptsRawRead(benchmark::State& state) { rawRead(state, stage().transcripts); }
BENCHMARK(BM_TranscriptsRawRead)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GrokSum(benchmark::State& state) {
    Stage& s = stage();
    for (auto _ : state) benchmark::DoNotOptimize(UsageReaders::grokStatus(s.sources, wallNow()));
}
BENCHMARK(BM_GrokSum)->Unit(benchmark::kMillisecond);

void BM_RecordsRawRead(benchmark::State& state) { rawRead(state, stage().records); }
BENCHMARK(BM_RecordsRawRead)->Unit(benchmark::kMillisecond);

std::shared_ptr<InfoCards> openCards() {
    auto cards = std::make_shared<InfoCards>();
    Metrics::Sample sample;
    // Loads cycle through 0.0 to 0.9, whose mean is the 0.45 given as the total below.
    for (int i = 0; i < 200; ++i) sample.cores.push_back((i % 10) / 10.0);
    sample.cpu = 0.45;
    sample.memTotal = 64e9;
    sample.memUsed = 40e9;
    sample.anonymous = 20e9;
    sample.wired = 5e9;
    sample.fileBacked = 10e9;
    sample.memFree = 9e9;
    // The sample is captured by value because the closure outlives this function. Canned readings
    // keep the real machine's load out of the ticks.
    cards->metrics = [sample] { return sample; };
    cards->net = [] { return std::pair<double, double>{1.5e6, 2e5}; };
    return cards;
}

// One tick of each card while it is open (the cards are opened once, then ticked).
void BM_CardTicks(benchmark::State& state) {
    stage();
    // Each card gets its own owner, so all three can be open at once.
    auto wifi = openCards(), cpu = openCards(), mem = openCards();
    wifi->show(wifi->wifiCard.view(306), "wifi", Rect{600, 860, 40, 20}, false);
    cpu->show(cpu->cpuCard.view(330), "cpu", Rect{600, 860, 40, 20}, false);
    mem->show(mem->memoryCard.view(360), "mem", Rect{600, 860, 40, 20}, false);
    for (auto _ : state) {
        wifi->wifiCard.tick();
        cpu->cpuCard.tick();
        mem->memoryCard.tick();
        // Draining inside the timed loop charges the work a tick queues on the main loop to that
        // tick.
        stage().desk.loop.drain();
    }
}
BENCHMARK(BM_CardTicks)->Unit(benchmark::kMicrosecond);

void BM_EmptyTick(benchmark::State& state) {
    stage();
    // Nothing is shown here, but the ticks and the drain match the loop above, so the ratio
    // isolates what open cards add.
    auto closed = openCards();
    for (auto _ : state) {
        closed->wifiCard.tick();
        closed->cpuCard.tick();
        closed->memoryCard.tick();
        stage().desk.loop.drain();
    }
}
BENCHMARK(BM_EmptyTick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        // These strings must match the reported names exactly. Changing a benchmark's iteration
        // count means changing its name here too.
        r.ratio("claude local estimate / raw read of the transcripts", "BM_ClaudeLocalEstimate/iterations:2",
                "BM_TranscriptsRawRead/iterations:2");
        r.ratio("grok sum / raw read of the records", "BM_GrokSum", "BM_RecordsRawRead");
        r.ratio("wifi + cpu(200) + memory tick / empty tick", "BM_CardTicks", "BM_EmptyTick");
    });
}
