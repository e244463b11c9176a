/*
 * Each call to bands queues samples and, when enough wait, runs one frame through window,
 * transform, band averages and smoothing. The queue and the smoothed levels carry over between
 * calls, so results depend on the order of the samples.
 */
#include "VornCore/console/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn {

// bandCount_ must stay declared before edges_ and smoothed_, which are sized from its clamped
// value.
SpectrumAnalyser::SpectrumAnalyser(int bandCount)
    : bandCount_(std::max(bandCount, 1)),
      window_(size),
      edges_(edgesFor(bandCount_)),
      frame_(size),
      real_(half),
      imag_(half),
      magnitudes_(half),
      smoothed_(bandCount_) {
    // Full (not half) Hann window with peak 1.
    for (int n = 0; n < size; ++n) window_[n] = float(0.5 * (1 - std::cos(2 * std::numbers::pi * n / size)));
}

std::vector<int> SpectrumAnalyser::edgesFor(int bandCount) {
    std::vector<int> edges;
    for (int i = 0; i <= bandCount; ++i) {
        // For 16 bands the edges begin 1, 1, 2, 3 and end at 511. Starting at 1 keeps out bin 0,
        // which packs two unrelated values.
        float v = std::pow(2.0f, 9.0f * float(i) / float(bandCount));
        int e = v < 2 ? 1 : int(v);
        edges.push_back(std::min(e, half - 1));
    }
    return edges;
}

std::optional<SpectrumAnalyser::Result> SpectrumAnalyser::bands(const float* samples, size_t count) {
    pending_.insert(pending_.end(), samples, samples + count);
    while (pending_.size() > maxPending) pending_.pop_front();
    if (pending_.size() < size_t(size)) return std::nullopt;

    float peak = 0;
    for (int n = 0; n < size; ++n) {
        frame_[n] = pending_[n] * window_[n];
        peak = std::max(peak, std::fabs(frame_[n]));
    }
    // Drops only half a frame, so the next one overlaps by 512 samples.
    pending_.erase(pending_.begin(), pending_.begin() + half);

    fft_.forward(frame_.data(), real_.data(), imag_.data());
    for (int k = 0; k < half; ++k) magnitudes_[k] = std::hypot(real_[k], imag_[k]);

    Result out;
    out.bands.resize(bandCount_);
    for (int i = 0; i < bandCount_; ++i) {
        // Equal edges still give a band one bin.
        int lo = edges_[i], hi = std::max(lo + 1, edges_[i + 1]);
        float sum = 0;
        for (int k = lo; k < hi; ++k) sum += magnitudes_[k];
        float mean = sum / float(hi - lo);
        // Maps -72 dB to 0 and -12 dB to 1; the floor keeps the logarithm finite in silence.
        float level = (20 * std::log10(std::max(mean, 1e-7f) / float(half)) + 72) / 60;
        level = std::clamp(level, 0.0f, 1.0f);
        float prev = smoothed_[i];
        // From 0 towards 1 the first step reaches 0.55; from 1 towards 0 it falls to 0.82.
        float w = level > prev ? 0.55f : 0.18f;
        smoothed_[i] = prev + (level - prev) * w;
        out.bands[i] = smoothed_[i];
    }
    out.loud = peak > loudPeak;
    return out;
}

}  // namespace vorn
