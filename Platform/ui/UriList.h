#pragma once
// text/uri-list, the form in which X programs exchange lists of files (on the clipboard and in drops):
// one URI a line, lines ended by CRLF (a bare LF is taken too), lines starting with '#' are comments.
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::UriList {

// The URIs of a list, in order. Refuses bytes that are not one: a NUL, or a line that is no URI
// (no scheme before a ':'); the refusal names the line.
Result<std::vector<std::string>, std::string> parse(std::string_view bytes);
// A list of `uris`, each line ended by CRLF.
std::string format(const std::vector<std::string>& uris);

}  // namespace vorn::UriList
