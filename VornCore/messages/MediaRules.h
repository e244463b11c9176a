#pragma once
// The rules of message media that need no file or clock: the size caps of usable files, the file
// extension of a copy fetched by identifier, the pause after failed fetches, and the size of a
// picture or video block in the conversation and of the viewer panel.
#include <cstdint>
#include <optional>
#include <string>

#include "VornCore/messages/MessagesProvider.h"

namespace vorn::MediaRules {

inline constexpr std::uint64_t imageCap = 62'914'560;
inline constexpr std::uint64_t otherCap = 1'073'741'824;
inline constexpr std::uint64_t avatarCap = 5'242'880;

struct Size {
    double w = 0, h = 0;
    bool operator==(const Size&) const = default;
};

std::uint64_t cap(MessagesProvider::Media::Kind kind);
// "jpg", "png", "gif", "heic", "webp", "mov", "mp4", "m4a" or "bin".
std::string extension(MessagesProvider::Media::Kind kind, const std::optional<std::string>& mime);
// Seconds to wait after `failures` failed fetches in a row (at least one counted): 5 × 3^(n−1) up to
// five, 600 from the sixth on.
double pause(int failures);
// The block of a `w` × `h` picture: proportional, at most 320 × 280, never enlarged, at least 120 × 80;
// 16 × 9 stands in for a missing size.
Size display(double w, double h);
// The viewer panel's content for a block: the block enlarged to fit 1100 × 800, at most three times.
Size viewer(Size block);
// The text of a record's state in log lines: "ready", "pending", "expired" or "failed: <reason>".
std::string stateText(const MessagesProvider::Media::State& state);

}  // namespace vorn::MediaRules
