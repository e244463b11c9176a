#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "VornCore/instruments/AudioRender.h"

// Counts the allocations made while a counter is armed, to show that render allocates nothing.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<int> gAllocations{0};
}  // namespace

// Out of line, so that the compiler pairs these two with each other and not with malloc and free.
__attribute__((noinline)) void* operator new(std::size_t n) {
    if (gCounting.load()) gAllocations.fetch_add(1);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vorn {
namespace {

struct Cells : GainCells {
    Cells(float from, float to, float peak = 0) {
        current = from;
        target = to;
        this->peak = peak;
    }
};

RenderInputBuffer in(const std::vector<float>& v, uint32_t channels) {
    return RenderInputBuffer{channels, uint32_t(v.size() * 4), v.data()};
}
RenderOutputBuffer out(std::vector<float>& v, uint32_t channels) {
    return RenderOutputBuffer{channels, uint32_t(v.size() * 4), v.data()};
}

TEST(AudioPathRender, Cases) {
    // Equal stereo buffers with a ramp from 1 to 0.5 over 2 frames.
    {
        std::vector<float> a{1, -1, 0.5f, -0.5f}, o(4, 9);
        Cells c(1, 0.5f);
        auto i = in(a, 2);
        auto b = out(o, 2);
        render(&i, 1, &b, 1, c);
        EXPECT_EQ(o, (std::vector<float>{1, -1, 0.5f * 0.75f, -0.5f * 0.75f}));
        EXPECT_FLOAT_EQ(c.current, 0.5f);
        EXPECT_FLOAT_EQ(c.peak, 1.0f);
    }
    // Two stereo output buffers from one stereo tap: the second (channels 2 and 3) is silent.
    {
        std::vector<float> a{0.1f, 0.2f, 0.3f, 0.4f}, o1(4, 9), o2(4, 9);
        Cells c(1, 1);
        auto i = in(a, 2);
        RenderOutputBuffer b[2] = {out(o1, 2), out(o2, 2)};
        render(&i, 1, b, 2, c);
        EXPECT_EQ(o1, a);
        EXPECT_EQ(o2, (std::vector<float>(4, 0)));
    }
    // A short tap: frames beyond it are 0.
    {
        std::vector<float> a{0.5f, 0.5f}, o(6, 9);
        Cells c(1, 1);
        auto i = in(a, 2);
        auto b = out(o, 2);
        render(&i, 1, &b, 1, c);
        EXPECT_EQ(o, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0}));
    }
    // 1.0 to 0.125 over 512 frames; the next buffer starts at 0.125.
    {
        std::vector<float> a(1024, 1.0f), o(1024, 9);
        Cells c(1, 0.125f);
        auto i = in(a, 2);
        auto b = out(o, 2);
        render(&i, 1, &b, 1, c);
        EXPECT_FLOAT_EQ(o[0], 1.0f);
        EXPECT_FLOAT_EQ(o[2], 1.0f - 0.875f / 512);
        EXPECT_NEAR(o[1022], 1.0f - 511 * 0.875f / 512, 1e-6);
        render(&i, 1, &b, 1, c);
        EXPECT_FLOAT_EQ(o[0], 0.125f);
        EXPECT_FLOAT_EQ(o[1022], 0.125f);
    }
    // Muted: fades to silence over one buffer, stays silent; the peak follows the tap.
    {
        std::vector<float> a{0.8f, -0.9f, 0.8f, -0.9f}, o(4, 9);
        Cells c(0, 0);
        auto i = in(a, 2);
        auto b = out(o, 2);
        render(&i, 1, &b, 1, c);
        EXPECT_EQ(o, (std::vector<float>(4, 0)));
        EXPECT_FLOAT_EQ(c.peak, 0.9f);
    }
    // An output below one frame is left untouched; zero frames and absent data do nothing.
    {
        std::vector<float> a{1, 1}, o{7};
        Cells c(1, 0.5f);
        auto i = in(a, 2);
        RenderOutputBuffer b{2, 4, o.data()};
        render(&i, 1, &b, 1, c);
        EXPECT_EQ(o[0], 7);
        RenderOutputBuffer none{2, 16, nullptr};
        render(&i, 1, &none, 1, c);
        render(nullptr, 0, nullptr, 0, c);
        EXPECT_FLOAT_EQ(c.current, 0.5f);
    }
    // A tap buffer without data still counts its channels but is never the source.
    {
        std::vector<float> a2{0.25f, 0.75f}, o(2, 9);
        Cells c(1, 1);
        RenderInputBuffer i[2] = {RenderInputBuffer{1, 8, nullptr}, in(a2, 2)};
        auto b = out(o, 2);
        render(i, 2, &b, 1, c);
        EXPECT_EQ(o, (std::vector<float>{0, 0.25f}));
    }
}

TEST(AudioPathRender, AllocatesNothing) {
    std::vector<float> a(1024, 0.5f), o(1024, 0);
    Cells c(1, 0.3f);
    auto i = in(a, 2);
    auto b = out(o, 2);
    gAllocations = 0;
    gCounting = true;
    for (int k = 0; k < 100; ++k) render(&i, 1, &b, 1, c);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
}  // namespace vorn
