/*
 * Checks version names for use in file names and orders them to find the newest. Ordering splits a
 * name into numbers, and a name that does not split is compared as text.
 */
#include "VornCore/agenttile/SlashVersion.h"

#include "VornCore/text/UnicodeText.h"

#include <algorithm>
#include <cstdint>

namespace vorn::SlashVersion {
namespace {

// The dotted numeric parts, or none when the name is anything else.
std::optional<std::vector<std::uint64_t>> parts(std::string_view name) {
    std::vector<std::uint64_t> out;
    for (std::string_view part : UnicodeText::split(name, '.', true)) {
        // One bad part makes the whole name plain text, as in "1.2-beta". Eighteen digits fit in
        // 64 bits, so stoull cannot overflow and throw.
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        out.push_back(std::stoull(std::string(part)));
    }
    return out;
}

}  // namespace

std::string safe(std::string_view version) {
    // One character outside the set replaces the whole name; nothing is stripped out. "1.2..3"
    // also becomes "current".
    const bool plain = !version.empty() && version.find("..") == std::string_view::npos &&
                       std::all_of(version.begin(), version.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                  c == '.' || c == '_' || c == '-';
                       });
    return plain ? std::string(version) : "current";
}

bool newer(std::string_view a, std::string_view b) {
    const auto pa = parts(a), pb = parts(b);
    // Equal numbers fall back to text, which keeps "1.0" and "01.0" in a fixed order. A longer
    // list beats its own prefix: "1.2.0" is newer than "1.2".
    if (pa && pb) return *pa != *pb ? *pa > *pb : a > b;
    // Exactly one name is numeric here, and the other counts as newer: "main" beats "2.0.0".
    if (pa != std::nullopt || pb != std::nullopt) return !pa.has_value();
    return a > b;
}

std::optional<std::string> newest(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    // max_element wants a less-than, hence the swapped arguments: x is less when y is newer.
    return *std::max_element(names.begin(), names.end(), [](const std::string& x, const std::string& y) { return newer(y, x); });
}

}  // namespace vorn::SlashVersion
