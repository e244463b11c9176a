#pragma once
// A console reporter that also keeps each benchmark's time per iteration, so that a program can
// print ratios of its benchmarks from the one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    std::map<std::string, std::map<std::string, double>> counters;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            ns[r.benchmark_name()] = r.GetAdjustedRealTime() * multiplier(r.time_unit);
            for (const auto& [name, value] : r.counters) counters[r.benchmark_name()][name] = value;
        }
    }
    static double multiplier(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond: return 1;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1;
    }
    // Prints a benchmark's counter (a ratio it measured itself) under `label`; nothing when it did
    // not run.
    void counter(const std::string& label, const std::string& benchmark, const std::string& name) const {
        auto b = counters.find(benchmark);
        if (b == counters.end()) return;
        auto c = b->second.find(name);
        if (c == b->second.end()) return;
        std::printf("%-52s %8.2f×\n", label.c_str(), c->second);
    }
    // Prints "a / b" under `label`; nothing when either did not run.
    void ratio(const std::string& label, const std::string& a, const std::string& b) const {
        auto x = ns.find(a), y = ns.find(b);
        if (x == ns.end() || y == ns.end() || y->second <= 0) return;
        std::printf("%-52s %8.2f×\n", label.c_str(), x->second / y->second);
    }
};

// The processor time the calling thread spends in `work` (its own and the kernel's on its behalf):
// on a machine shared with other work, a wall-clock time also counts the time the thread waits for a
// processor, which falls on A and B unevenly.
inline double threadSecondsOf(const std::function<void()>& work) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// The main of a ratio benchmark: runs the benchmarks the command line selects, then `print` writes
// the ratios under a heading.
inline int runWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& print) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (one run):\n");
    print(reporter);
    benchmark::Shutdown();
    return 0;
}
