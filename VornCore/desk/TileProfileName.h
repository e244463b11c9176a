#pragma once
// The name a tile profile is saved, listed and recalled under. It becomes a file name and a menu
// item, so what could bend either is refused: control characters (line breaks, tabs, escapes) and
// "/". No I/O.
#include <string>
#include <string_view>

#include "VornCore/Result.h"

namespace vorn::TileProfileName {

// `raw` trimmed of white space at both ends (empty when nothing is left), or the refusal to show.
Result<std::string, std::string> checked(std::string_view raw);

}  // namespace vorn::TileProfileName
