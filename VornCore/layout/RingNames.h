#pragma once
// The names of the action ring: its built-in rings and the keys whose hold opens it.
#include <array>
#include <optional>
#include <string_view>

#include "VornCore/text/RawValue.h"

namespace vorn::Ring {

// Slices of every ring.
inline constexpr int slots = 8;

// The built-in rings in their default order; "agents" has no fixed slices (they are the live agents).
inline constexpr std::string_view kWindowRing = "window";
inline constexpr std::string_view kAgentsRing = "agents";
inline constexpr std::string_view kDeskRing = "desk";
inline constexpr std::array<std::string_view, 3> kDefaultOrder{kWindowRing, kAgentsRing, kDeskRing};

// The key whose hold opens the ring.
enum class ZireKey { rightOption, rightCommand, rightControl, fn, ctrlFn, off };

inline constexpr RawCase<ZireKey> kZireKeyCases[]{
    {ZireKey::rightOption, "right_option"}, {ZireKey::rightCommand, "right_command"},
    {ZireKey::rightControl, "right_control"}, {ZireKey::fn, "fn"},
    {ZireKey::ctrlFn, "ctrl_fn"}, {ZireKey::off, "off"}};
constexpr std::span<const RawCase<ZireKey>> rawCases(ZireKey) { return kZireKeyCases; }

}  // namespace vorn::Ring
