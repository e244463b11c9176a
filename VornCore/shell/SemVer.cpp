/*
 * Compares two version texts number by number. newer splits both with parts, which reads each
 * piece through partValue, and the first position that differs decides. Malformed text is never an
 * error.
 */
#include "VornCore/shell/SemVer.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::SemVer {

namespace {

int64_t partValue(std::string_view part) {
    std::string_view digits = part;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 0;
    // Checked before parsing because from_chars would stop at the first other character and read
    // "3-beta" as 3. It also rejects a leading plus, so only a minus is put back.
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    // Parse with the sign so that the most negative 64-bit value still fits.
    std::string text = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
    return value;
}

std::vector<int64_t> parts(std::string_view text) {
    std::vector<int64_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        // Empty pieces are dropped, not counted as 0: "1..2" reads as 1, 2.
        if (dot > start) out.push_back(partValue(text.substr(start, dot - start)));
        start = dot + 1;
    }
    return out;
}

}  // namespace

bool newer(std::string_view a, std::string_view b) {
    auto pa = parts(a), pb = parts(b);
    size_t n = std::max(pa.size(), pb.size());
    for (size_t i = 0; i < n; ++i) {
        // Thus "1.10" is newer than "1.9", while "1.4" and "1.4.0" are equal and neither is newer.
        int64_t x = i < pa.size() ? pa[i] : 0;
        int64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace vorn::SemVer
