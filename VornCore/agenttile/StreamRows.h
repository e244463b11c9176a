#pragma once
// The transcript view's arithmetic without its text system: which items it shows, the text width,
// how a row's height is put together, the scroll anchor that keeps the reader's place across a
// relayout, and the scroll target at the end.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/AgentStream.h"

namespace vorn::StreamRows {

using Kinds = std::set<AgentStream::Kind>;
Kinds allKinds();

// The items passing the kind filter and the query (trimmed of spaces and tabs, matched without case
// in the text, tag and detail), then the pinned prompt whatever the filter says.
std::vector<AgentStream::Item> visible(const std::vector<AgentStream::Item>& items, const Kinds& kinds,
                                       std::string_view query, const std::optional<AgentStream::Item>& prompt);

// The text column's width for a view width: max(W − 96, 80).
double textWidth(double viewWidth);

inline constexpr double warnHeight = 5000;
inline constexpr double capHeight = 20000;
struct Measured {
    double height = 0;
    bool warn = false;  // above 5000 points or not finite
};
// A measured body height rounded up, capped at 20000 (40 when not finite).
Measured bodyHeight(double measured);

// The parts of a row's height besides its body.
struct RowParts {
    double body = 0;
    std::optional<double> detail;  // the detail's measured height, when shown
    std::size_t pillRows = 0;      // question rows only
    bool images = false;
};
double rowHeight(const AgentStream::Item& item, const RowParts& parts);
// The gap after a row: 8 after tool and command rows, 14 after the others.
double gapAfter(const AgentStream::Item& item);

struct Row {
    double y = 0;
    double h = 0;
};

// The key a row's place is remembered by: its time in seconds, its tag and the first 60 characters
// of its text.
std::string anchorKey(const AgentStream::Item& item);
struct Anchor {
    std::string key;
    double offset = 0;  // top of the visible part minus the row's y
    double y = 0;
};
// The first row whose bottom lies below `top`.
std::optional<Anchor> anchor(const std::vector<AgentStream::Item>& items, const std::vector<Row>& rows, double top);
// Where to scroll to keep `anchor` in place: the nearest row of the same key (the earlier on a tie),
// clamped to the scrollable range; none when no row has the key.
std::optional<double> restoreTarget(const Anchor& anchor, const std::vector<AgentStream::Item>& items,
                                    const std::vector<Row>& rows, double viewHeight, double clipHeight);
// The top of the last screenful.
double endTarget(double viewHeight, double clipHeight);

}  // namespace vorn::StreamRows
