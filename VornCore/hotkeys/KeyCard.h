#pragma once
// The keyboard aids' cards: the entries of the key reference card and of the leader overlay, and
// where a card of n entries in c columns puts its header, title and labels. Coordinates are the
// card's own, origin at the top left, y downwards.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "VornCore/hotkeys/BindingPlan.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/geometry/Rect.h"

namespace vorn::Hotkeys {

struct CardEntry {
    std::string key;
    std::string description;
    bool operator==(const CardEntry&) const = default;
};

// The key reference card's 49 entries: the first 47 actions with the chord part of their label
// (`label` gives "<chord>  <desc>"), then "✦1–9" and "✦⇧1–9" for the workspace rows.
std::vector<CardEntry> cheatSheetEntries(const std::function<std::string(Action)>& label);
// The leader overlay's entries: each leader entry's key and its action's description.
std::vector<CardEntry> leaderCardEntries(const std::vector<LeaderEntry>& entries);

struct CardGeometry {
    static constexpr double columnWidth = 250;
    static constexpr double rowHeight = 22;
    static constexpr double headerHeight = 34;

    struct Slot {
        std::size_t column = 0;
        std::size_t row = 0;
        Rect keyFrame;
        Rect descriptionFrame;
    };
    std::size_t rows = 0;
    double width = 0;
    double height = 0;
    Rect header;
    Rect title;
    std::vector<Slot> slots;  // one per entry, filling columns top to bottom, then left to right
};
CardGeometry cardGeometry(std::size_t entries, std::size_t columns);

}  // namespace vorn::Hotkeys
