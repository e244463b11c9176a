/*
 * Builds its tables once in the constructor; forward then only reads them and works in a local
 * array, so one object can serve repeated calls. A call reorders the packed samples, runs the
 * butterfly passes in place and finally unpacks the result into the caller's two arrays of 512.
 */
#include "VornCore/console/RealFFT.h"

#include <cmath>
#include <numbers>

namespace vorn {

RealFFT::RealFFT() {
    const double pi = std::numbers::pi;
    // Half a turn of factors is enough, because each butterfly uses one factor for both its sum
    // and its difference.
    for (int k = 0; k < half / 2; ++k)
        twiddle_[k] = std::complex<float>(float(std::cos(-2 * pi * k / half)), float(std::sin(-2 * pi * k / half)));
    for (int k = 0; k < half; ++k)
        split_[k] = std::complex<float>(float(std::cos(-2 * pi * k / size)), float(std::sin(-2 * pi * k / size)));
    int bits = 0;
    while ((1 << bits) < half) ++bits;
    for (int i = 0; i < half; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        // Nine bits are mirrored, so index 1 maps to 256 and 3 to 384. This order lets the passes
        // below overwrite z in place.
        reversed_[i] = r;
    }
}

void RealFFT::forward(const float* frame, float* real, float* imag) const {
    std::array<std::complex<float>, half> z;
    for (int n = 0; n < half; ++n) z[reversed_[n]] = std::complex<float>(frame[2 * n], frame[2 * n + 1]);
    // Iterative radix-2 decimation in time.
    for (int len = 2; len <= half; len <<= 1) {
        // Stretches j over the shared table: step is 256 for pairs and 1 for the last pass, so the
        // index stays below 256.
        int step = half / len;
        for (int start = 0; start < half; start += len)
            for (int j = 0; j < len / 2; ++j) {
                std::complex<float> t = twiddle_[j * step] * z[start + j + len / 2];
                std::complex<float> u = z[start + j];
                z[start + j] = u + t;
                z[start + j + len / 2] = u - t;
            }
    }
    // Separate the even and odd halves: X[k] = E[k] + W^k O[k]; packed output is 2 X[k].
    const std::complex<float> minusI(0, -1);
    // Bin 0 is left out because its partner would be z[512], past the end.
    for (int k = 1; k < half; ++k) {
        std::complex<float> a = z[k], b = std::conj(z[half - k]);
        std::complex<float> even = (a + b) * 0.5f;
        std::complex<float> odd = (a - b) * 0.5f * minusI;
        std::complex<float> x = even + split_[k] * odd;
        real[k] = 2 * x.real();
        imag[k] = 2 * x.imag();
    }
    real[0] = 2 * (z[0].real() + z[0].imag());  // direct current
    imag[0] = 2 * (z[0].real() - z[0].imag());  // Nyquist
}

}  // namespace vorn
