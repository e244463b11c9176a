/*
 * Keeps a bounded queue of durations and formats a summary of them. take hands the samples over as
 * a vector, and line works on its own copy, so sorting and formatting need no access to the queue.
 */
#include "VornCore/windows/LatencySamples.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

void LatencySamples::record(double seconds) {
    // A sample that is not a number would break the sort of the line.
    if (std::isnan(seconds)) return;
    samples_.push_back(seconds);
    while (samples_.size() > capacity) samples_.pop_front();
}

std::vector<double> LatencySamples::take() {
    std::vector<double> out(samples_.begin(), samples_.end());
    samples_.clear();
    return out;
}

std::optional<LatencySamples::Percentiles> LatencySamples::percentiles(size_t n) {
    if (n == 0) return std::nullopt;
    // For 30 samples the median is at index 15 and the 95th percentile at 28, since 28.5 is cut to
    // 28.
    const auto p95 = static_cast<size_t>(static_cast<double>(n) * 0.95);
    return Percentiles{n / 2, std::min(n - 1, p95)};
}

std::optional<std::string> LatencySamples::line(std::string_view name, std::vector<double> samples) {
    // NaN has no place in an ordering, so it goes before the sort, and before the indexes are
    // computed so that they fit the samples left.
    std::erase_if(samples, [](double s) { return std::isnan(s); });
    const auto at = percentiles(samples.size());
    if (!at) return std::nullopt;
    std::sort(samples.begin(), samples.end());
    return fmt::format("ax {}: n={} p50={:.1f}ms p95={:.1f}ms", name, samples.size(), samples[at->p50] * 1000,
                       samples[at->p95] * 1000);
}

}  // namespace vorn
