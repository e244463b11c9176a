/*
 * Supplies the steps of a level meter: accumulate() gathers energy, levelFromRMS() shapes it, and
 * Smoother evens it out and limits how often it is published.
 */
#include "VornCore/theme/VoiceMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::VoiceMeter {

void accumulate(const void* data, std::size_t bytes, float& sum, std::uint32_t& count) {
    if (!data) return;
    std::size_t n = bytes / 4;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; i += 4) {
        float s;
        std::memcpy(&s, p + i * 4, sizeof s);  // buffers need not be aligned for float
        sum += s * s;
    }
    // Rounds up to match the loop: 10 samples take indexes 0, 4 and 8, and 13 / 4 is 3.
    count += static_cast<std::uint32_t>((n + 3) / 4);
}

float levelFromRMS(float rms) {
    // An RMS of 0.036 gives 0.25 here and a level of 0.5 after the root.
    float x = (rms - 0.006f) / 0.12f;
    if (!(x > 0)) x = 0;  // NaN reads as silence
    if (x > 1) x = 1;
    return std::sqrt(x);
}

std::optional<float> Smoother::step(float level, double now) {
    if (smoothed < level) smoothed += (level - smoothed) * 0.6f;
    else smoothed *= 0.82f;
    // Smoothing has already happened above, so calls that publish nothing still move the level.
    if (now - lastPublish > 1.0 / 30.0) {
        lastPublish = now;
        return smoothed < 0.02f ? 0.0f : smoothed;
    }
    return std::nullopt;
}

}  // namespace vorn::VoiceMeter
