#pragma once
// A path in its home form: the home folder written as "~".
#include <string>
#include <string_view>

namespace vorn::HomePath {

// "~" for the home folder itself, "~/…" for a path inside it, the path unchanged otherwise (a path
// that merely starts with the same letters, such as /home/alice beside /home/al, stays whole).
std::string abbreviated(std::string_view path, std::string_view home);
// The other way: "~" and "~/…" under the home folder; any other path (also "~user/…") unchanged.
std::string expanded(std::string_view path, std::string_view home);

}  // namespace vorn::HomePath
