#pragma once
// The fleet-comms panel's rules that do not draw: its six sections, the colour roles its texts take
// (resolved against the theme by the view), and the rows, column layouts, counts, summaries and rail
// colours of each section, made from one radar read.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VornCore/tollo/Tollo.h"

namespace vorn::Tollo {

enum class Section { needs, channels, listen, ledger, requests, roster };
inline constexpr std::array<Section, 6> allSections = {Section::needs,  Section::channels, Section::listen,
                                                       Section::ledger, Section::requests, Section::roster};
std::string_view rawValue(Section section);
// Exactly a raw value ("NEEDS" … "ROSTER"); anything else names no section.
std::optional<Section> sectionFromRaw(std::string_view raw);
// The next section of the rail, from ROSTER back to NEEDS.
Section nextSection(Section section);

// What colour a text or fill takes; the view turns a role into the theme's colour of the moment.
enum class Role { text, dim, primary, alert, amber, accent0, accent1, accent3, band };

// What a click on a row does.
struct RowAction {
    enum class Kind { none, drill, web, envelope };
    Kind kind = Kind::none;
    std::string channel;
    int64_t seq = 0;
    bool operator==(const RowAction&) const = default;
};

struct Row {
    std::vector<std::string> cells;
    std::vector<Role> colours;
    RowAction action;
    bool operator==(const Row&) const = default;
};

using Columns = std::vector<std::pair<std::string, double>>;

// A table of `width` points takes the wide layout from 560 on.
inline constexpr double wideFrom = 560;

Columns columns(Section section, bool wide);
std::vector<Row> rows(Section section, const Snapshot& snapshot, bool wide, double now);
std::pair<std::string, Role> listening(int64_t held, int64_t deaf);
std::string count(Section section, const Snapshot& snapshot);
std::string summary(Section section, const Snapshot& snapshot, double now);
Role blockColour(Section section, const Snapshot& snapshot);

// A channel without activity for longer than this reads as stale in the channel list.
inline constexpr double channelStaleAfter = 604800;

}  // namespace vorn::Tollo
