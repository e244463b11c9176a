#pragma once
// The agent CLI's installed version (the file name its launcher link points to) and the comparison
// of dotted version numbers, to tell which sessions run an older release than the installed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ClaudeVersion {

// Where the launcher link lives under the home folder.
std::string launcherLink(const std::string& home);
// The installed version from the launcher link's target as stored (its last path component, when it
// reads as a dotted version); nothing without a link.
std::optional<std::string> installed(std::optional<std::string_view> linkTarget);
bool isOlder(std::optional<std::string_view> version, std::optional<std::string_view> than);
std::optional<std::vector<std::int64_t>> parts(std::string_view version);

}  // namespace vorn::ClaudeVersion
