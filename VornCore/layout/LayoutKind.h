#pragma once
// How a workspace lays out its windows.
#include <string_view>

#include "VornCore/layout/RawValue.h"

namespace vorn {

enum class LayoutKind { dwindle, masterCenter };

std::string_view rawValue(LayoutKind k);
template <>
std::optional<LayoutKind> fromRaw<LayoutKind>(std::string_view raw);
template <>
std::span<const LayoutKind> allCases<LayoutKind>();

// The chrome's name of the kind: "DWINDLE" or "MASTER·C".
std::string_view label(LayoutKind k);
// The other kind.
LayoutKind next(LayoutKind k);

}  // namespace vorn
