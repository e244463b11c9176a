// Cost of the machine instruments, printed as ratios from one run: one sampler pass with the disk and
// the temperature against reading the same kernel files raw; the top-memory scan of the live
// machine against `ps -e -o pid=,rss=,comm=`; and the software volume's render of a 512-frame stereo
// buffer against a plain gain loop over the same samples.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/system/MachineFiles.h"
#include "Vorn/instruments/MetricsSampler.h"
#include "VornCore/instruments/AudioRender.h"
#include "bench/RatioReporter.h"

namespace {

using namespace vorn;

struct Stage {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    Stage() { RunLoop::setMain(&loop); }
};
Stage& stage() {
    static Stage s;
    return s;
}

void BM_SamplerPassWithDiskAndTemperature(benchmark::State& state) {
    Stage& s = stage();
    Metrics::Sampler sampler(s.loop);
    for (auto _ : state) {
        sampler.tick();  // every pass reads the same files; the 30th and 5th add disk and sensors
        benchmark::DoNotOptimize(sampler.sample());
    }
}
BENCHMARK(BM_SamplerPassWithDiskAndTemperature);

// The same kernel files read into memory without parsing, and the sensors' and the disk's reads at
// their share of a pass.
void BM_RawFileReads(benchmark::State& state) {
    stage();
    MachineFiles files;
    auto sensors = files.sensors();
    const char* paths[] = {"proc/stat", "proc/meminfo", "proc/vmstat", "proc/pressure/memory", "proc/net/wireless",
                           "proc/net/dev"};
    long pass = 0;
    for (auto _ : state) {
        for (const char* p : paths) benchmark::DoNotOptimize(files.text(p));
        if (pass % 5 == 0)
            for (const auto& sensor : sensors) benchmark::DoNotOptimize(files.text(sensor.path));
        if (pass % 30 == 0) benchmark::DoNotOptimize(files.capacity("/"));
        ++pass;
    }
}
BENCHMARK(BM_RawFileReads);

void BM_TopMemory(benchmark::State& state) {
    stage();
    for (auto _ : state) benchmark::DoNotOptimize(Metrics::topMemory(6));
}
BENCHMARK(BM_TopMemory)->Unit(benchmark::kMillisecond);

void BM_PsCommand(benchmark::State& state) {
    for (auto _ : state) {
        FILE* ps = ::popen("ps -e -o pid=,rss=,comm=", "r");
        char buffer[4096];
        size_t total = 0;
        while (ps && !std::feof(ps)) total += std::fread(buffer, 1, sizeof buffer, ps);
        if (ps) ::pclose(ps);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_PsCommand)->Unit(benchmark::kMillisecond);

std::vector<float>& input() {
    static std::vector<float> v = [] {
        std::vector<float> x(1024);
        for (size_t i = 0; i < x.size(); ++i) x[i] = float(i % 97) / 97.0f - 0.5f;
        return x;
    }();
    return v;
}

void BM_Render(benchmark::State& state) {
    std::vector<float> out(1024);
    GainCells cells;
    RenderInputBuffer in{2, uint32_t(input().size() * 4), input().data()};
    RenderOutputBuffer o{2, uint32_t(out.size() * 4), out.data()};
    bool up = false;
    for (auto _ : state) {
        cells.target.store(up ? 0.9f : 0.2f);
        up = !up;
        render(&in, 1, &o, 1, cells);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Render);

void BM_PlainGain(benchmark::State& state) {
    std::vector<float> out(1024);
    float gain = 0.5f;
    for (auto _ : state) {
        const float* in = input().data();
        for (size_t i = 0; i < out.size(); ++i) out[i] = in[i] * gain;
        benchmark::DoNotOptimize(out.data());
        gain = 1 - gain;
    }
}
BENCHMARK(BM_PlainGain);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, [](const RatioReporter& r) {
        r.ratio("sampler pass / raw reads of the same files", "BM_SamplerPassWithDiskAndTemperature", "BM_RawFileReads");
        r.ratio("topMemory(6) / ps -e -o pid=,rss=,comm=", "BM_TopMemory", "BM_PsCommand");
        r.ratio("render 512 stereo frames / plain gain loop", "BM_Render", "BM_PlainGain");
    });
}
