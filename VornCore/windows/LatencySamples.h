#pragma once
// The durations of one application's frame writes since its last latency line, and that line.
// Holds no lock: the actor that records from its queue and the main thread that logs guard it with
// one lock, and take the samples out and empty them in one step under it, so no sample recorded in
// between is lost.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class LatencySamples {
public:
    // The most samples kept; older ones are dropped first.
    static constexpr size_t capacity = 400;

    // Indexes into the ascending samples: the median at n / 2 (the upper middle for an even n), the
    // 95th percentile at min(n - 1, floor(n × 0.95)).
    struct Percentiles {
        size_t p50 = 0;
        size_t p95 = 0;
        bool operator==(const Percentiles&) const = default;
    };

    // One duration in seconds, most recent last; one that is not a number is not kept.
    void record(double seconds);
    // Every sample, oldest first, leaving none.
    std::vector<double> take();
    size_t size() const { return samples_.size(); }
    const std::deque<double>& samples() const { return samples_; }

    // None for no samples.
    static std::optional<Percentiles> percentiles(size_t n);
    // "ax <name>: n=<n> p50=<ms>ms p95=<ms>ms" with one decimal; none for no samples.
    static std::optional<std::string> line(std::string_view name, std::vector<double> samples);

private:
    std::deque<double> samples_;
};

}  // namespace vorn
