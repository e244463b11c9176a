#pragma once
// What the thoughts drawer shows, decided without a view: which ideas are listed and in what order,
// their glyphs, meta lines and text alphas, the counts line, the rebuild signature and where the
// four action pills stand.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/ideas/IdeaSidecar.h"
#include "VornCore/ideas/Ideas.h"

namespace vorn::ThoughtsDrawerRows {

using Time = std::chrono::system_clock::time_point;

struct Row {
    Ideas::Idea idea;
    std::optional<IdeaSidecar::Hand> hand;
    bool partnerLive = false;
    bool operator==(const Row&) const = default;
};

struct Counts {
    int inbox = 0;
    int refining = 0;
    int waiting = 0;
    bool operator==(const Counts&) const = default;
};

enum class Glyph { waiting, partner, inbox, promoted, done, dropped };

// promoted 0, inbox 1, done 2, dropped 3.
int rank(Ideas::Status status);
// The listed rows: inbox and promoted ideas (every status with `showAll`), promoted first, then by
// status, newest (highest id) first within a status; each with its sidecar hand and partner state.
std::vector<Row> rows(const Ideas::Doc& doc, std::string_view root, const IdeaSidecar& sidecar, bool showAll,
                      const std::function<bool(const std::string&)>& partnerLive);
// Inbox and promoted ideas of the whole file; undelivered hands among the listed rows.
Counts counts(const Ideas::Doc& doc, const std::vector<Row>& rows);
// "3 INBOX · 1 REFINING" (and " · n WAITING TO HAND" when any wait); none: "no project on this tab".
std::string countsLine(const std::optional<Counts>& counts);
// "root|mtime|version|showAll".
std::string signature(const std::optional<std::string>& root, std::optional<int64_t> mtimeNanos, int version,
                      bool showAll);

Glyph glyph(const Row& row);
std::string_view glyphText(Glyph glyph);
// 0.55 for an inbox idea older than 14 days, 0.45 for a done or dropped one, else 0.92.
double textAlpha(const Ideas::Idea& idea, Time now);
// "#7 · INBOX · 3h · → SCOUT · NEXT AT ITS TURN END" …
std::string meta(const Row& row, Time now);

// The four pills (OPEN, REFINE, HAND, ⋯) in a drawer W × H points, left to right.
std::array<Rect, 4> pillRects(double W, double H, double pillH);

// Where a pill's label is drawn within its pill (w × h), and at what share of its font size, for a
// label `textW` points wide at full size: inset 6 and 4; a label too wide for that gets the pill's
// width less 3 at each end (the rounded ends still hold it), and only one too wide even then is made
// smaller to fit (to half its size at most), rather than cut off.
struct PillLabel {
    Rect frame;
    double scale = 1;
};
PillLabel pillLabel(double w, double h, double textW);

}  // namespace vorn::ThoughtsDrawerRows
