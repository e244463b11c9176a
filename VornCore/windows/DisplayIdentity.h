#pragma once
// The stable text key of a display, so that the same monitor is known again across reconnection,
// sleep and a change of screen order. Users write these keys in configuration profiles.
#include <cstdint>
#include <optional>
#include <string>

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

}  // namespace DisplayIdentity
}  // namespace vorn
