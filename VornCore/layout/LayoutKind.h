#pragma once
// How a workspace lays out its windows.
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn {

enum class LayoutKind { dwindle, masterCenter };

inline constexpr RawCase<LayoutKind> kLayoutKindCases[]{{LayoutKind::dwindle, "dwindle"},
                                                        {LayoutKind::masterCenter, "masterCenter"}};
constexpr std::span<const RawCase<LayoutKind>> rawCases(LayoutKind) { return kLayoutKindCases; }

// The chrome's name of the kind: "DWINDLE" or "MASTER·C".
std::string_view label(LayoutKind k);
// The other kind.
LayoutKind next(LayoutKind k);

}  // namespace vorn
