#pragma once
// The agent CLI's installed version (the file name its launcher link points to) and the comparison
// of dotted version numbers, to tell which sessions run an older release than the installed one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::ClaudeVersion {

std::optional<std::string> installed(const std::string& home);
bool isOlder(std::optional<std::string_view> version, std::optional<std::string_view> than);
std::optional<std::vector<std::int64_t>> parts(std::string_view version);

}  // namespace vorn::ClaudeVersion
