#pragma once
// The stable text key of a display, so that the same monitor is known again across reconnection,
// sleep and a change of screen order. Users write these keys in configuration profiles.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vorn {

// What the window system tells about one screen.
struct DisplayFacts {
    std::optional<uint32_t> displayNumber;  // none when the screen has no display number
    uint32_t vendor = 0;
    uint32_t model = 0;
    uint32_t serial = 0;
    std::optional<std::string> uuid;  // standard text form, when the system gives one
    std::string localizedName;
    bool builtin = false;
};

namespace DisplayIdentity {

// The first that applies: "vms:<vendor>:<model>:<serial>" (serial neither 0 nor all ones),
// "uuid:<uuid>", "name:<localized name>", "builtin", "ordinal:<ordinal>" (also when the screen has
// no display number). Never fails.
std::string key(const DisplayFacts& screen, int64_t ordinal);

// The keys of a whole screen list, in its order (a screen's ordinal is its index). Two monitors of
// one model may report the same serial or the same name; the first of them keeps the plain key that
// profiles and saved layouts use, and each later one gets ":2", ":3" … appended, so that every
// screen is tracked. The keys returned are always distinct.
std::vector<std::string> keys(std::span<const DisplayFacts> screens);

}  // namespace DisplayIdentity
}  // namespace vorn
