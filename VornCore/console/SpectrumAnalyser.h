#pragma once
// The analysis behind the audio spectrum: samples are gathered into 1024-sample frames advancing by
// 512, each frame is Hann-windowed and transformed, and the magnitudes are averaged over 16
// logarithmic bands, turned into levels over a 60 dB range and smoothed (fast rise, slow fall).
// Not thread safe: its owner serialises the calls.
#include <deque>
#include <optional>
#include <vector>

#include "VornCore/console/RealFFT.h"

namespace vorn {

class SpectrumAnalyser {
public:
    static constexpr int size = RealFFT::size;
    static constexpr int half = RealFFT::half;
    static constexpr size_t maxPending = 2048;
    static constexpr float loudPeak = 0.002f;

    struct Result {
        std::vector<float> bands;
        bool loud = false;
    };

    explicit SpectrumAnalyser(int bandCount = 16);

    // The first bin of each band and the end of the last: bandCount + 1 bin indices.
    static std::vector<int> edgesFor(int bandCount);

    // Takes a run of samples; answers once at least 1024 are pending (one frame per call).
    std::optional<Result> bands(const float* samples, size_t count);
    size_t pending() const { return pending_.size(); }
    const std::vector<int>& edges() const { return edges_; }
    int bandCount() const { return bandCount_; }

private:
    int bandCount_;
    RealFFT fft_;
    std::vector<float> window_;
    std::vector<int> edges_;
    std::vector<float> frame_, real_, imag_, magnitudes_;
    std::vector<float> smoothed_;
    std::deque<float> pending_;
};

}  // namespace vorn
