/*
 * Holds the limits, names and sizes for message media as plain functions without state; display
 * sizes a block in the conversation, and viewer enlarges such a block for the panel.
 */
#include "VornCore/messages/MediaRules.h"

#include <algorithm>
#include <cmath>

namespace vorn::MediaRules {

using Kind = MessagesProvider::Media::Kind;

std::uint64_t cap(Kind kind) { return kind == Kind::image ? imageCap : otherCap; }

// Only A to Z are lowered before the comparison. A missing or unlisted type falls back to the
// kind's default, such as "jpg" for an image.
std::string extension(Kind kind, const std::optional<std::string>& mime) {
    std::string type;
    if (mime)
        for (char c : *mime) type += (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
    switch (kind) {
    case Kind::image:
        if (type == "image/png") return "png";
        if (type == "image/gif") return "gif";
        if (type == "image/heic") return "heic";
        if (type == "image/webp") return "webp";
        return "jpg";
    case Kind::video: return type == "video/quicktime" ? "mov" : "mp4";
    case Kind::audio: return "m4a";
    case Kind::file: return "bin";
    }
    return "bin";
}

// Gives 5, 15, 45, 135 and 405 seconds, then 600; counts below 1 are treated as 1.
double pause(int failures) {
    const int n = std::max(1, failures);
    if (n > 5) return 600;
    return 5 * std::pow(3.0, n - 1);
}

Size display(double w, double h) {
    if (std::min(w, h) <= 0) {
        w = 16;
        h = 9;
    }
    const double s = std::min({280 / h, 320 / w, 1.0});
    return {std::max(std::floor(w * s), 120.0), std::max(std::floor(h * s), 80.0)};
}

Size viewer(Size block) {
    // The floor of 1 protects the divisions; the result scales the block's real size. 320 × 240
    // reaches the factor 3 and gives 960 × 720.
    const double w = std::max(block.w, 1.0), h = std::max(block.h, 1.0);
    const double f = std::min({1100 / w, 800 / h, 3.0});
    return {block.w * f, block.h * f};
}

std::string stateText(const MessagesProvider::Media::State& state) {
    using Case = MessagesProvider::Media::State::Case;
    switch (state.state) {
    case Case::ready: return "ready";
    case Case::pending: return "pending";
    case Case::expired: return "expired";
    case Case::failed: return "failed: " + state.error;
    }
    return "ready";
}

}  // namespace vorn::MediaRules
