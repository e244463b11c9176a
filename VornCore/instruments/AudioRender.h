#pragma once
// The software volume's IO callback: copies the tapped channels into the output buffers, each
// sample multiplied by a gain that moves in a straight line from the last buffer's gain to the
// target across the buffer, and keeps the largest tapped sample. It runs on the audio thread under
// a deadline: no lock, no allocation, nothing outside the buffers and the three cells.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vorn {

// One buffer of interleaved 32-bit float samples; `data` may be absent.
struct RenderInputBuffer {
    uint32_t channels = 0;
    uint32_t bytes = 0;
    const float* data = nullptr;
};
struct RenderOutputBuffer {
    uint32_t channels = 0;
    uint32_t bytes = 0;
    float* data = nullptr;
};

// The three cells shared with the main thread, each read and written whole.
struct GainCells {
    std::atomic<float> target{1.0f};
    std::atomic<float> current{1.0f};
    std::atomic<float> peak{0.0f};
};

void render(const RenderInputBuffer* input, size_t inputCount, RenderOutputBuffer* output, size_t outputCount,
            GainCells& cells);

}  // namespace vorn
