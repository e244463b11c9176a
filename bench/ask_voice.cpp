// The ask agent's look at its lane after every change, against a plain copy of the same stream (one
// session serves a whole day of questions), the voice tool's line reader over ten minutes of level
// events at 50 a second against a bare line split, and a desk-tool find through the stand-in kesp
// against starting /bin/true (run from the build folder: the stand-in is found beside this source).
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/core/ChildProcess.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/voice/VoiceStream.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/ask/AskAgent.h"
#include "Vorn/desk/KespDoor.h"

namespace vorn {
namespace {

std::shared_ptr<LaneLink> laneOf(int items) {
    auto lane = LaneLink::make("bench0001");
    for (int i = 0; i < items; ++i) lane->stream.echo("question " + std::to_string(i), Date{});
    return lane;
}

void BM_AskAgentChanged(benchmark::State& state) {
    auto agent = AskAgent::make();
    agent->lane = laneOf(static_cast<int>(state.range(0)));
    agent->waiting = [](const std::string&) {};
    agent->sentAt = 0;
    for (auto _ : state) agent->changed();
    agent->lane->onChange = nullptr;
}
BENCHMARK(BM_AskAgentChanged)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PlainStreamCopy(benchmark::State& state) {
    auto lane = laneOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LaneStream copy = lane->stream;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_PlainStreamCopy)->Arg(1000)->Arg(10000)->Arg(100000);

std::string tenMinutesOfLevels() {
    std::string out;
    for (int i = 0; i < 50 * 600; ++i) out += R"({"event":"level","db":-)" + std::to_string(i % 60) + R"(,"speech":true})" "\n";
    return out;
}

void BM_VoiceLineReader(benchmark::State& state) {
    const std::string text = tenMinutesOfLevels();
    for (auto _ : state) {
        VoiceStream stream;
        double sum = 0;
        for (auto line : UnicodeText::split(text, '\n', false))
            if (auto e = VoiceStream::parse(UnicodeText::sanitized(line))) {
                sum += e->level;
                stream.feed(*e);
            }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VoiceLineReader)->Unit(benchmark::kMillisecond);

void BM_BareLineSplit(benchmark::State& state) {
    const std::string text = tenMinutesOfLevels();
    for (auto _ : state) {
        size_t n = 0;
        for (auto line : UnicodeText::split(text, '\n', false)) n += line.size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BareLineSplit)->Unit(benchmark::kMillisecond);

void BM_KespFind(benchmark::State& state) {
    const std::string source = __FILE__;
    const std::string root = source.substr(0, source.rfind("/bench/"));
    ::setenv("VORN_KESP", (root + "/tests/fixtures/kesp/kesp").c_str(), 1);
    for (auto _ : state) benchmark::DoNotOptimize(KespDoor::exec({"--json", "find", "--", "battery"}, "vorn-ask"));
}
BENCHMARK(BM_KespFind)->Unit(benchmark::kMillisecond);

void BM_StartTrue(benchmark::State& state) {
    ProcessSpec spec;
    spec.argv = {"/bin/true"};
    for (auto _ : state) benchmark::DoNotOptimize(ChildProcess::runSync(spec));
}
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorn
