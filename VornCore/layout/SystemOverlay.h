#pragma once
// System dialog windows (About This Mac, Force Quit, installers, System Settings): the window manager
// floats them rather than tiling them, and focus does not follow the pointer into them.
#include <optional>
#include <string_view>

namespace vorn::SystemOverlay {

// A system bundle; or a title that (lower-cased) contains "about this mac" or "about my mac", or
// begins with "force quit" or "install".
bool matches(std::optional<std::string_view> title, std::optional<std::string_view> bundle);

// `matches`, or an owner that is, in any case, System Settings, System Preferences or System
// Information.
bool blocksMouseFocus(std::optional<std::string_view> owner, std::optional<std::string_view> title,
                      std::optional<std::string_view> bundle);

}  // namespace vorn::SystemOverlay
