#pragma once
// The action ring's pure model: the built-in rings and their slices, the rings a configuration shows,
// the hold keys' labels, key codes and modifier tests, and the geometry that turns a pointer offset
// into an inner or outer slot.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/layout/RingNames.h"

namespace vorn::Ring {

// One ring: its name and its slices, each the configuration name of a desk action ("" for an empty
// slice).
struct Slices {
    std::string name;
    std::vector<std::string> slices;
    bool operator==(const Slices&) const = default;
};

// The built-in rings in their default order; "agents" has no slices (they are the live agents).
const std::vector<Slices>& defaults();

// The rings to show: `order` (else the built-in order) without names that are neither built in nor
// overridden, repeats kept; each with its overridden or built-in slices cut or padded to `slots`;
// "agents" always without slices.
std::vector<Slices> resolve(const std::optional<std::vector<std::string>>& order,
                            const std::map<std::string, std::vector<std::string>>& overrides);

// The slot a pointer offset selects on a ring of `count` slots: slot 0 is centred on +dy and the
// index grows towards +dx. None inside the dead zone (its edge selects) or for no slots.
std::optional<int> slot(double dx, double dy, int count, double deadZone);

// The outer slot of the inner slice `parent` (of `parents`) that a pointer offset selects: `count`
// slots around the whole circle, slot 0 in the parent's own direction. None at the centre.
std::optional<int> outerSlot(double dx, double dy, int parent, int count, int parents);

// The centre angle in degrees of outer slot `i`, for drawing.
double outerAngle(int i, int parent, int count, int parents);

// The modifier-flag bits of each family.
inline constexpr std::uint64_t shiftFlag = 0x20000;
inline constexpr std::uint64_t controlFlag = 0x40000;
inline constexpr std::uint64_t optionFlag = 0x80000;
inline constexpr std::uint64_t commandFlag = 0x100000;
inline constexpr std::uint64_t functionFlag = 0x800000;
// Shift, control, option, command and function; caps lock and other bits are ignored.
inline constexpr std::uint64_t modifierMask = 0x9E0000;

// Device bits that tell the right-hand key of a family from the left-hand one.
inline constexpr std::uint64_t rightOptionDevice = 0x40;
inline constexpr std::uint64_t leftOptionDevice = 0x20;
inline constexpr std::uint64_t rightCommandDevice = 0x10;
inline constexpr std::uint64_t leftCommandDevice = 0x08;
inline constexpr std::uint64_t rightControlDevice = 0x2000;
inline constexpr std::uint64_t leftControlDevice = 0x01;

// "right ⌥", "right ⌘", "right ⌃", "fn 🌐", "⌃ fn", "off".
std::string_view label(ZireKey key);
// The virtual key codes whose presses concern the hold key.
const std::set<std::uint16_t>& keyCodes(ZireKey key);
// The modifier bits the hold key sets.
std::uint64_t families(ZireKey key);

// The hold key, and nothing else, is down (for a right-hand key: not its left-hand twin).
bool alone(std::uint64_t flags, ZireKey key);
// The hold has ended: the key is no longer alone and no modifier outside its family is down.
bool releasing(std::uint64_t flags, ZireKey key);

}  // namespace vorn::Ring
