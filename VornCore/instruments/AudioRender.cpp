/*
 * Fills each output channel from the input channel with the same overall number, counting channels
 * across buffers on both sides. The gain ramp restarts in each output buffer, and the end gain is
 * stored once after all of them, so the next call starts where this one ended.
 */
#include "VornCore/instruments/AudioRender.h"

#include <cmath>

namespace vorn {

void render(const RenderInputBuffer* input, size_t inputCount, RenderOutputBuffer* output, size_t outputCount,
            GainCells& cells) {
    const float from = cells.current.load(std::memory_order_relaxed);
    const float to = cells.target.load(std::memory_order_relaxed);
    float pk = cells.peak.load(std::memory_order_relaxed);
    uint32_t base = 0;
    for (size_t o = 0; o < outputCount && output; ++o) {
        RenderOutputBuffer& out = output[o];
        if (!out.data) continue;  // no data: skipped, its channels not counted
        const uint32_t oc = out.channels ? out.channels : 1;
        const uint32_t frames = out.bytes / (oc * 4);
        if (frames == 0) {  // below one frame: left untouched
            base += oc;
            continue;
        }
        // From 0 to 1 over 4 frames the gains are 0, 0.25, 0.5 and 0.75; the target itself is
        // first reached by the next call.
        const float step = (to - from) / float(frames);
        for (uint32_t c = 0; c < oc; ++c) {
            const uint32_t g = base + c;
            const RenderInputBuffer* src = nullptr;
            uint32_t first = 0, k = 0;
            for (size_t i = 0; i < inputCount && input; ++i) {
                const uint32_t ic = input[i].channels ? input[i].channels : 1;
                if (g >= first && g < first + ic && input[i].data) {
                    src = &input[i];
                    k = g - first;
                    break;
                }
                // An input without data still takes up its channel numbers, so later inputs keep
                // their places.
                first += ic;
            }
            uint32_t n = 0;
            if (src) {
                const uint32_t ic = src->channels ? src->channels : 1;
                const uint32_t inFrames = src->bytes / (ic * 4);
                n = inFrames < frames ? inFrames : frames;
                for (uint32_t j = 0; j < n; ++j) {
                    const float s = src->data[k + size_t(j) * ic];
                    out.data[c + size_t(j) * oc] = (from + float(j) * step) * s;
                    // The peak is taken before the gain, so the volume does not affect it.
                    const float a = std::fabs(s);
                    if (a > pk) pk = a;
                }
            }
            // Silences what the input did not cover, or the whole channel when no source was
            // found.
            for (uint32_t j = n; j < frames; ++j) out.data[c + size_t(j) * oc] = 0;
        }
        base += oc;
    }
    cells.current.store(to, std::memory_order_relaxed);
    cells.peak.store(pk, std::memory_order_relaxed);
}

}  // namespace vorn
