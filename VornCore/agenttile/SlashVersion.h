#pragma once
// Version names in the slash-command sources: the agent tool's version as it may safely appear in a
// file name, and the newest of a plugin's version folders.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::SlashVersion {

// The version when it is a plain name of letters, digits, ".", "_" and "-" without "..", else
// "current": the version is read from an agent transcript and becomes part of file paths.
std::string safe(std::string_view version);
// Orders version names by their dotted numeric parts ("1.10.0" after "1.9.0"); a name that is not
// dotted numbers is compared as plain text, after every numeric one.
bool newer(std::string_view a, std::string_view b);
// The newest of the names; none for an empty list.
std::optional<std::string> newest(const std::vector<std::string>& names);

}  // namespace vorn::SlashVersion
