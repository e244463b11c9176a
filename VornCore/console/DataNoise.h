#pragma once
// The data panel's deterministic pattern: a fixed integer hash of row, key and beat, and what the
// panel paints from it (which cells exist, their tones, the trail lamps and the running codes).
// Every console with the same rectangle shows the same picture at the same beat.
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::DataNoise {

// N(r, k, t), on 64-bit wrap-around arithmetic; always 0 … 2^31 − 1.
int64_t noise(int64_t r, int64_t k, int64_t t);

enum class Tone { dim, mid, bright };

struct Grid {
    int rows = 0;
    int columns = 0;
};
// Rows of 15 points and columns of 38 after a 64-point margin; none when too small (h < 60, w < 100).
Grid grid(double width, double height);
// Whether the cell of row r, column c exists (one place in nine stays empty).
bool hasCell(int r, int c);
// The cell's tone at beat t (changes every 2 beats); the red alert lights three residues of twelve.
Tone cellTone(int r, int c, int64_t t, bool alert);
// The trail lamp of row r at beat t (changes every 4 beats); always bright during the red alert.
bool trailBright(int r, int64_t t, bool alert);
// The row's seed, and its three-digit code at beat t (advances every 8 beats).
int64_t seed(int r);
std::string code(int64_t seed, int64_t t);

}  // namespace vorn::DataNoise
