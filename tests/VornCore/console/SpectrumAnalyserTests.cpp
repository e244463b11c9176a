#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "VornCore/console/RealFFT.h"
#include "VornCore/console/SpectrumAnalyser.h"

namespace vorn {
namespace {

std::vector<float> sine(double bin, double amplitude, size_t count) {
    std::vector<float> out(count);
    for (size_t n = 0; n < count; ++n) out[n] = float(amplitude * std::sin(2 * std::numbers::pi * bin * double(n) / 1024));
    return out;
}

TEST(SpectrumAnalyser, BandEdgesOfSixteenBands) {
    std::vector<int> expected{1, 1, 2, 3, 4, 7, 10, 15, 22, 33, 49, 72, 107, 158, 234, 346, 511};
    EXPECT_EQ(SpectrumAnalyser::edgesFor(16), expected);
}

TEST(SpectrumAnalyser, PackedTransformIsTwiceTheDFT) {
    std::vector<float> frame(1024);
    for (size_t n = 0; n < frame.size(); ++n) frame[n] = float(std::sin(0.37 * double(n)) + 0.25 * std::cos(1.9 * double(n)));
    RealFFT fft;
    std::vector<float> re(512), im(512);
    fft.forward(frame.data(), re.data(), im.data());
    for (int k : {1, 5, 60, 303, 511}) {
        std::complex<double> x = 0;
        for (int n = 0; n < 1024; ++n) x += double(frame[size_t(n)]) * std::polar(1.0, -2 * std::numbers::pi * k * n / 1024);
        EXPECT_NEAR(re[size_t(k)], 2 * x.real(), 0.02) << k;
        EXPECT_NEAR(im[size_t(k)], 2 * x.imag(), 0.02) << k;
    }
}

TEST(SpectrumAnalyser, ASineCentredInABandPeaksInThatBand) {
    auto edges = SpectrumAnalyser::edgesFor(16);
    // Bands 0 and 1 share bin 1; from band 2 up each band's centre bin peaks there.
    for (int band = 2; band < 16; ++band) {
        double bin = (edges[size_t(band)] + std::max(edges[size_t(band)] + 1, edges[size_t(band) + 1]) - 1) / 2.0;
        SpectrumAnalyser a;
        // Loud enough that the band's mean stands well above the −72 dB floor, quiet enough not to clip at 1.
        int width = std::max(edges[size_t(band)] + 1, edges[size_t(band) + 1]) - edges[size_t(band)];
        auto samples = sine(std::round(bin), std::min(0.5, 0.002 * width), 1024);
        auto result = a.bands(samples.data(), samples.size());
        ASSERT_TRUE(result);
        auto peak = std::max_element(result->bands.begin(), result->bands.end()) - result->bands.begin();
        EXPECT_EQ(peak, band) << "bin " << bin;
    }
}

TEST(SpectrumAnalyser, SmoothingRisesFastAndFallsByEighteenPercent) {
    SpectrumAnalyser a;
    auto loud = sine(40, 0.5, 1024);
    auto first = a.bands(loud.data(), loud.size());
    ASSERT_TRUE(first);
    double risen = first->bands[9];  // bin 40 lies in band 9 (bins 33 … 48)
    EXPECT_GT(risen, 0.3);
    std::vector<float> quiet(512, 0.0f);
    // Pending is 512 after the first frame: the next 512 silent samples complete a mixed frame,
    // so feed a full silent stretch first.
    a.bands(quiet.data(), quiet.size());
    double prev = a.bands(quiet.data(), quiet.size())->bands[9];
    for (int i = 0; i < 3; ++i) {
        auto next = a.bands(quiet.data(), quiet.size());
        ASSERT_TRUE(next);
        EXPECT_NEAR(next->bands[9], prev * 0.82, 1e-5);
        EXPECT_FALSE(next->loud);
        prev = next->bands[9];
    }
}

TEST(SpectrumAnalyser, LoudMeansAPeakAbove0002) {
    struct Case {
        float amplitude;
        bool loud;
    };
    for (auto c : {Case{0.0015f, false}, Case{0.0025f, true}}) {
        SpectrumAnalyser a;
        std::vector<float> dc(1024, c.amplitude);  // the windowed peak is the amplitude at the middle
        auto r = a.bands(dc.data(), dc.size());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->loud, c.loud) << c.amplitude;
    }
}

TEST(SpectrumAnalyser, PendingSamplesGateAndCap) {
    SpectrumAnalyser a;
    std::vector<float> some(1023, 0.1f);
    EXPECT_FALSE(a.bands(some.data(), some.size()));
    EXPECT_EQ(a.pending(), 1023u);
    std::vector<float> one(1, 0.1f);
    EXPECT_TRUE(a.bands(one.data(), one.size()));
    EXPECT_EQ(a.pending(), 512u);
    std::vector<float> many(5000, 0.0f);
    EXPECT_TRUE(a.bands(many.data(), many.size()));
    EXPECT_EQ(a.pending(), 2048u - 512u);
    // All-zero bins: level 0 (the floor is far below the −72 dB zero point).
    auto silent = a.bands(many.data(), 0);
    ASSERT_TRUE(silent);
    for (float b : silent->bands) EXPECT_LT(b, 0.5f);
}

}  // namespace
}  // namespace vorn
