/*
 * Holds the ring's tables and the arithmetic that maps pointer angles to slots and modifier flags
 * to hold-key states. Both slot and outerSlot measure the offset with angleOf and divide the
 * circle with slotOfAngle; outerSlot first turns the angle so that the parent's direction becomes
 * zero. resolve builds the rings to show from defaults and the overrides. alone and releasing both
 * compare flags against families, so a key's entry there must agree with its case in alone.
 */
#include "VornCore/layout/RingSlices.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::Ring {

namespace {

// The pointer's angle in degrees, 0 along +dy and 90 along +dx, in [0, 360).
double angleOf(double dx, double dy) {
    // Passing dx first measures the angle from +dy towards +dx. The result lies between −180 and
    // 180, so an offset of (-1, 0) gives −90 and becomes 270.
    double a = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
    if (a < 0) a += 360;
    return a;
}

// The slot of a slot-centred angle `a` (degrees, 0…360) among `count` equal slots.
int slotOfAngle(double a, int count) {
    const double w = 360.0 / count;
    // Half a slot is added because slot 0 is centred on angle 0. With 8 slots of 45 degrees, 350
    // gives floor(372.5 / 45) = 8, and the remainder below brings it back to slot 0.
    const auto index = static_cast<long long>(std::floor((a + w / 2) / w));
    return static_cast<int>(index % count);
}

}  // namespace

const std::vector<Slices>& defaults() {
    static const std::vector<Slices> rings{
        {std::string(kWindowRing),
         {"move_up", "toggle_centre", "move_right", "toggle_exempt", "move_down", "find", "move_left",
          "layout_picker"}},
        {std::string(kAgentsRing), {}},
        {std::string(kDeskRing),
         {"multi_term", "messages", "workspace_next", "summon_floats", "cheat_sheet", "next_theme", "workspace_prev",
          "bridge"}},
    };
    return rings;
}

std::vector<Slices> resolve(const std::optional<std::vector<std::string>>& order,
                            const std::map<std::string, std::vector<std::string>>& overrides) {
    std::map<std::string, const std::vector<std::string>*> builtIn;
    // These pointers stay valid because defaults returns a static list that is never changed.
    for (const Slices& ring : defaults()) builtIn[ring.name] = &ring.slices;
    std::vector<std::string> names;
    if (order) {
        names = *order;
    } else {
        for (std::string_view name : kDefaultOrder) names.emplace_back(name);
    }
    std::vector<Slices> out;
    for (const std::string& name : names) {
        const auto own = overrides.find(name);
        const auto base = builtIn.find(name);
        if (own == overrides.end() && base == builtIn.end()) continue;
        // The name alone decides, so an override for this ring can make it appear but its slices
        // are dropped.
        if (name == kAgentsRing) {
            out.push_back({name, {}});
            continue;
        }
        std::vector<std::string> slices = own != overrides.end() ? own->second : *base->second;
        // Padding adds empty strings, which stand for empty slices; entries past `slots` are lost.
        slices.resize(slots);
        out.push_back({name, std::move(slices)});
    }
    return out;
}

std::optional<int> slot(double dx, double dy, int count, double deadZone) {
    if (count <= 0 || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    if (std::hypot(dx, dy) < deadZone) return std::nullopt;
    return slotOfAngle(angleOf(dx, dy), count);
}

std::optional<int> outerSlot(double dx, double dy, int parent, int count, int parents) {
    // The exact centre has no direction, and a count below one would break the divisions below.
    if (count <= 0 || parents < 1 || (dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) {
        return std::nullopt;
    }
    const double b = parent * 360.0 / parents;
    // fmod keeps the sign of its first argument, hence the correction that follows. For parent 6
    // of 8 the base is 270; a pointer at 10 gives −260, then 100, which is slot 1 of 4.
    double d = std::fmod(angleOf(dx, dy) - b, 360.0);
    if (d < 0) d += 360;
    return slotOfAngle(d, count);
}

double outerAngle(int i, int parent, int count, int parents) {
    // The max calls avoid dividing by zero. Slot 1 of 4 under parent 6 of 8 is 270 + 90 = 360,
    // which wraps to 0.
    const double a = parent * 360.0 / std::max(parents, 1) + i * 360.0 / std::max(count, 1);
    return std::fmod(a, 360.0);
}

std::string_view label(ZireKey key) {
    switch (key) {
    case ZireKey::rightOption: return "right \u2325";
    case ZireKey::rightCommand: return "right \u2318";
    case ZireKey::rightControl: return "right \u2303";
    case ZireKey::fn: return "fn \U0001F310";
    case ZireKey::ctrlFn: return "\u2303 fn";
    case ZireKey::off: return "off";
    }
    return "off";
}

const std::set<std::uint16_t>& keyCodes(ZireKey key) {
    // Static sets keep the returned reference valid. Codes 62 and 63 also belong to the combined
    // key, since either part of it can change the hold.
    static const std::set<std::uint16_t> rightOption{61}, rightCommand{54}, rightControl{62}, fn{63},
        ctrlFn{59, 62, 63}, none{};
    switch (key) {
    case ZireKey::rightOption: return rightOption;
    case ZireKey::rightCommand: return rightCommand;
    case ZireKey::rightControl: return rightControl;
    case ZireKey::fn: return fn;
    case ZireKey::ctrlFn: return ctrlFn;
    case ZireKey::off: return none;
    }
    return none;
}

std::uint64_t families(ZireKey key) {
    switch (key) {
    case ZireKey::rightOption: return optionFlag;
    case ZireKey::rightCommand: return commandFlag;
    case ZireKey::rightControl: return controlFlag;
    case ZireKey::fn: return functionFlag;
    case ZireKey::ctrlFn: return controlFlag | functionFlag;
    case ZireKey::off: return 0;
    }
    return 0;
}

bool alone(std::uint64_t flags, ZireKey key) {
    if (key == ZireKey::off) return false;
    // An exact match is needed: right option with shift gives 0xA0000, not 0x80000, and fails.
    // Caps lock lies outside the mask and does not matter.
    if ((flags & modifierMask) != families(key)) return false;
    // The family bit is the same for both twins, so only the device bits can show that the right
    // key is down without the left.
    const auto rightOnly = [flags](std::uint64_t right, std::uint64_t left) {
        return (flags & right) != 0 && (flags & left) == 0;
    };
    switch (key) {
    case ZireKey::rightOption: return rightOnly(rightOptionDevice, leftOptionDevice);
    case ZireKey::rightCommand: return rightOnly(rightCommandDevice, leftCommandDevice);
    case ZireKey::rightControl: return rightOnly(rightControlDevice, leftControlDevice);
    default: return true;
    }
}

bool releasing(std::uint64_t flags, ZireKey key) {
    // Adding the left twin ends the hold, since its family bit is allowed here. Adding shift does
    // not: the key is then neither alone nor releasing.
    return !alone(flags, key) && (flags & modifierMask & ~families(key)) == 0;
}

}  // namespace vorn::Ring
