#include "VornCore/console/DataNoise.h"

#include <fmt/format.h>

#include <cmath>

namespace vorn::DataNoise {

int64_t noise(int64_t r, int64_t k, int64_t t) {
    // Unsigned arithmetic wraps where signed overflow would be undefined; the right shift of step 2
    // keeps the sign as a signed shift would.
    uint64_t x = uint64_t(t) * 0x7FFFFFFFull + 0x9E3779B1ull + uint64_t(k) * 0x27D4EB2Full + uint64_t(r) * 0x165667B1ull;
    uint64_t shifted = x >> 13;
    if (x >> 63) shifted |= ~(~uint64_t(0) >> 13);
    x ^= shifted;
    x *= 0x4BF19F61ull;
    x ^= x >> 16;
    return int64_t(x & 0x7FFFFFFFull);
}

Grid grid(double width, double height) {
    if (height < 60 || width < 100) return {};
    return Grid{int(std::trunc(height / 15)), int(std::trunc((width - 64) / 38))};
}

bool hasCell(int r, int c) { return noise(r, c + 1, 0) % 9 != 0; }

Tone cellTone(int r, int c, int64_t t, bool alert) {
    int64_t b = alert ? 3 : 1, m = b + 3;
    int64_t v = noise(r, c + 1, t / 2) % 12;
    return v < b ? Tone::bright : v < m ? Tone::mid : Tone::dim;
}

bool trailBright(int r, int64_t t, bool alert) { return alert || noise(r, 99, t / 4) % 3 == 0; }

int64_t seed(int r) { return noise(r, 0, 0); }

std::string code(int64_t s, int64_t t) { return fmt::format("{:03d}", ((s / 16) + (t / 8) * ((s % 5) + 1)) % 1000); }

}  // namespace vorn::DataNoise
