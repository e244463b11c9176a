#pragma once
// The JSON forms of a tile profile. In its own file: keys sorted, pretty-printed, `savedAt` as ISO-8601
// text in UTC with whole seconds. Embedded in the desk state file: `savedAt` as a number of seconds
// since 2001-01-01T00:00:00Z. The two forms do not read as each other.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "VornCore/Result.h"
#include "VornCore/desk/TileProfile.h"

namespace vorn {

enum class ProfileDateForm { isoText, referenceSeconds };

// Fails when a number is not finite (such a file would never read back).
Result<nlohmann::json, std::string> encodeTileProfile(const TileProfile& profile, ProfileDateForm dates);
Result<TileProfile, std::string> decodeTileProfile(const nlohmann::json& json, ProfileDateForm dates);

// The profile file's text, and reading it back.
Result<std::string, std::string> tileProfileFileText(const TileProfile& profile);
Result<TileProfile, std::string> parseTileProfileFile(std::string_view text);

// "work/left" -> "work-left": the file name (without ".json") of a profile name.
std::string tileProfileFileStem(std::string_view name);

// Seconds since 2001-01-01T00:00:00Z <-> "2026-01-31T09:05:00Z" (whole seconds, UTC, "Z" only).
std::string referenceSecondsToIso(double seconds);
Result<double, std::string> isoToReferenceSeconds(std::string_view text);
inline constexpr double referenceDateUnixSeconds = 978307200.0;

}  // namespace vorn
