#pragma once
// The folder of named tile profiles (~/.config/vorn/layouts), one pretty-printed JSON file per
// profile; a "/" in a name becomes "-" in its file name.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/desk/TileProfile.h"

namespace vorn::TileProfileStore {

// ~/.config/vorn/layouts of the home as it is now.
std::string dir();

// The saved names, in code-point order: every entry ending in ".json" (hidden ones too).
std::vector<std::string> list(const std::string& folder = dir());
// Writes the profile's file atomically. A profile that cannot be encoded is refused, the old file
// stays, and the first failure after a success is logged.
Result<void, std::string> save(const TileProfile& profile, const std::string& folder = dir());
std::optional<TileProfile> read(const std::string& name, const std::string& folder = dir());
bool remove(const std::string& name, const std::string& folder = dir());
std::string fileFor(const std::string& name, const std::string& folder = dir());

}  // namespace vorn::TileProfileStore
