#pragma once
// How the holder names itself in every text it writes.
#include <string_view>

namespace quon {

inline constexpr std::string_view kProgramName = "quon-hold";
inline constexpr std::string_view kHolderVersion = "0.1.0+b44d25cb6";
// The record's "holder" member: program name and version.
inline constexpr std::string_view kHolderBanner = "quon-hold 0.1.0+b44d25cb6";

}  // namespace quon
