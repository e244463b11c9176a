#pragma once
// The board's small shared rules: the colour of a state word and of an agent's pad, the tone of a
// fleet rail block, the compact age text, the session pane's declaration and background rows, the
// state counts of a redraw and the data pane's order. Pure: the palette and the time come in.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/theme/Palette.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn::BoardColours {

inline constexpr SRGBColour amber = SRGBColour::bytes(255, 176, 0);
inline constexpr SRGBColour slate = SRGBColour::bytes(139, 147, 168);
inline constexpr SRGBColour green = SRGBColour::bytes(95, 211, 138);

// The colour of a rail block, optionally breathing towards a second colour once per period.
struct Tone {
    SRGBColour colour;
    struct Breathe {
        SRGBColour towards;
        double period = 0;
        bool operator==(const Breathe&) const = default;
    };
    std::optional<Breathe> breathe;
    bool operator==(const Tone&) const = default;
};

// A row of the session pane: a small label, its value and the value's colour.
struct Row {
    std::string name;
    std::string value;
    SRGBColour colour;
    bool operator==(const Row&) const = default;
};

// What one redraw counts by the agents' state words, in board order.
struct Counts {
    size_t working = 0;
    size_t background = 0;
    std::vector<size_t> blocked;  // indexes of the BLOCKED agents
};

// Accent k of the palette, k modulo the number of accents (the palette's text when it has none).
SRGBColour accent(const Palette& palette, size_t k);
SRGBColour stateColour(std::string_view state, const Palette& palette);
SRGBColour padColour(size_t index, const BridgeAgent& agent, const Palette& palette, bool alertActive);
Counts counts(const std::vector<BridgeAgent>& agents);
// The alarm tone when an agent is blocked; the base, steady, when none works; else primary breathing
// towards the base.
Tone fleet(const SRGBColour& base, const Counts& counts, const Palette& palette);
// "1M AGO" … "59M AGO", "1H AGO" … "47H AGO", then days.
std::string ago(Date date, Date now);
std::vector<Row> declaredRows(const std::optional<AgentDeclaration>& declared, const Palette& palette, Date now);
std::vector<Row> backgroundRows(const std::optional<BackgroundTask::Summary>& summary, const Palette& palette);
// Indexes of the agents by context fill, fullest first; equal fills keep board order.
std::vector<size_t> dataPaneOrder(const std::vector<BridgeAgent>& agents);

}  // namespace vorn::BoardColours
