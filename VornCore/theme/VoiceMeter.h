#pragma once
// The arithmetic of the output meter, kept apart from the audio thread that runs it: the sum of
// squares over every fourth sample of float32 buffers, the level curve from RMS, and the smoothing
// with its publication rate (time passed in). No allocation, no locks: it runs in real time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorn::VoiceMeter {

// Squares of samples 0, 4, 8, … of a buffer of `bytes` bytes of float32 samples (whole samples
// only), added to `sum`; the number of samples taken is added to `count`.
void accumulate(const void* data, std::size_t bytes, float& sum, std::uint32_t& count);

// √(clamp((rms − 0.006) / 0.12, 0, 1)): 0.006 or less reads 0, 0.126 or more reads 1.
float levelFromRMS(float rms);

// The smoothed level and the time of the last publication; both survive a stop of the meter.
struct Smoother {
    float smoothed = 0;
    double lastPublish = 0;

    // One callback's level at time `now` (seconds): rises 60 % of the way, decays by 0.82, and
    // answers the value to publish at most once per 1/30 s (0 below 0.02).
    std::optional<float> step(float level, double now);
};

// Once per callback: the level of the measured samples, or nothing when there were none.
inline std::optional<float> level(float sum, std::uint32_t count) {
    if (count == 0) return std::nullopt;
    float rms = std::sqrt(sum / static_cast<float>(count));
    return levelFromRMS(rms);
}

}  // namespace vorn::VoiceMeter
