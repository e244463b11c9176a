#pragma once
// Absolute "/"-separated paths as text: the standardised form ("." and ".." and doubled slashes
// resolved by name, no trailing slash), joining, and the relative path of an entry under a root.
#include <optional>
#include <string>
#include <string_view>

namespace vorn::PathText {

// "/" for an empty result; ".." above the top stays at "/".
std::string standardised(std::string_view path);
// `folder` + "/" + `name`, one slash between them.
std::string joined(std::string_view folder, std::string_view name);
// The last component ("" for "/"), and the path without it ("/" for a top-level entry).
std::string lastComponent(std::string_view path);
std::string parent(std::string_view path);
// The path of `path` below `root` (both standardised): none when it is not at or below the root; ""
// for the root itself.
std::optional<std::string> relative(std::string_view path, std::string_view root);

}  // namespace vorn::PathText
