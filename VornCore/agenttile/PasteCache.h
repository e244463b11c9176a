#pragma once
// The retention rule of the pastes folder: which saved pastes are old enough to delete. The folder
// walk that applies it is the application's (Vorn/agenttile/PasteFolder).
#include <chrono>
#include <string_view>

namespace vorn::PasteCache {

// Seven days.
inline constexpr std::chrono::seconds keep{604800};
inline constexpr std::string_view prefix = "vorn-paste-";

// A regular file named like a saved paste whose modification lies more than `keep` before `now`.
bool expired(std::string_view name, bool regularFile, std::chrono::system_clock::time_point modified,
             std::chrono::system_clock::time_point now, std::chrono::seconds keep = PasteCache::keep);

}  // namespace vorn::PasteCache
