#pragma once
// A forward transform of 1024 real samples, computed as a 512-point complex transform of the
// samples packed in pairs (even samples real, odd imaginary) and then separated into the real
// input's spectrum. Like the packed transforms of signal libraries, every bin comes out at twice
// the discrete Fourier transform's value; bin 0 holds direct current (real) and Nyquist (imaginary).
#include <array>
#include <complex>

namespace vorn {

class RealFFT {
public:
    static constexpr int size = 1024;
    static constexpr int half = 512;

    RealFFT();
    // Transforms `frame` (1024 samples); `real`/`imag` receive the 512 packed bins.
    void forward(const float* frame, float* real, float* imag) const;

private:
    std::array<std::complex<float>, half / 2> twiddle_;  // e^{-2πik/512}
    std::array<std::complex<float>, half> split_;        // e^{-2πik/1024}
    std::array<int, half> reversed_;
};

}  // namespace vorn
