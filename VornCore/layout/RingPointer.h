#pragma once
// The action ring's selection from the pointer: which inner slot a pointer offset points at, when
// an inner slot's band of children latches open and lets go, which child is selected on the band,
// and what a click at a point of the ring does. Distances are in points from the ring's centre.
#include <optional>
#include <vector>

namespace vorn::RingPointer {

inline constexpr double heldDeadZone = 26;     // held ring: directions from the key-down point
inline constexpr double clickDeadZone = 46;    // unheld ring and clicks: the hub
inline constexpr double unheldLimit = 134;     // unheld ring: no inner candidate beyond
inline constexpr double lastInnerLimit = 128;
inline constexpr double latchAt = 126;         // beyond: a band latches open
inline constexpr double releaseInside = 122;   // inside: a latched band lets go
inline constexpr double bandFrom = 132;        // children are selected beyond …
inline constexpr double bandTo = 236;          // … up to here
inline constexpr double clickBandTo = 202;     // clicks beyond close the ring

// What the ring knows of one slot.
struct Slot {
    bool present = false;  // holds a slice
    bool runs = false;     // the slice has an action
    int children = 0;
};

// The inner slot the offset points at when it may be fired: a present slice with an action.
std::optional<int> innerCandidate(double dx, double dy, bool held, const std::vector<Slot>& slots);

// The selection state that carries from one pointer offset to the next.
struct State {
    std::optional<int> latched;   // slot whose band is latched open
    std::optional<int> outerSel;  // selected child on the band
    std::optional<int> lastInner; // last inner slot pointed at within 128 pt
};

// The result of one offset: the inner selection (the band's parent) and the band shown.
struct Selection {
    std::optional<int> parent;     // the view's inner selection
    std::optional<int> bandParent; // the slot whose children the band shows (none: empty band)
    std::optional<int> outerSel;
};
Selection point(State& state, double dx, double dy, std::optional<int> inner, const std::vector<Slot>& slots);

// What a click at (dx, dy) from the centre does in click mode.
struct Click {
    enum class Kind { close, nothing, fireSlice, fireChild } kind = Kind::nothing;
    int slot = 0;   // the slice fired, or the parent of the child fired
    int child = 0;
};
// `bandParent` is the slot whose children the band shows now.
Click click(const State& state, double dx, double dy, std::optional<int> bandParent, const std::vector<Slot>& slots);

}  // namespace vorn::RingPointer
