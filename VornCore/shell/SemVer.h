#pragma once
// Lenient ordering of dotted version texts ("1.4.2"), used to decide whether an update is newer.
#include <string_view>

namespace vorn::SemVer {

// True when version `a` is newer than version `b`. Each non-empty dot-separated part is read as a
// signed 64-bit decimal; a part that is not one ("3-beta", "v2", too many digits) counts as 0, and
// a shorter list is padded with zeros.
bool newer(std::string_view a, std::string_view b);

}  // namespace vorn::SemVer
