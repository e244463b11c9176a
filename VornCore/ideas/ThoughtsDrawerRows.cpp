/*
 * Turns an ideas document and its sidecar into plain values to draw, keeping no state between
 * calls. The rows are built first, each holding a copy of its idea plus the hand and partner state
 * looked up for it. The counts, glyphs and meta lines then work from those rows, and share one
 * test for a hand that still waits, so they agree with each other. The pill geometry stands apart
 * and depends only on the sizes passed in.
 */
#include "VornCore/ideas/ThoughtsDrawerRows.h"

#include <algorithm>

#include "VornCore/ideas/IdeaStamps.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn::ThoughtsDrawerRows {

namespace {

// 14 days of 86,400 seconds. The comparison is strict, so an idea exactly that old is not yet
// stale.
constexpr auto kStale = std::chrono::seconds(1'209'600);

// False both without a hand and with a delivered one, so a row that has a hand but fails this test
// has a delivery time.
bool waiting(const Row& row) { return row.hand && !row.hand->delivered; }

}  // namespace

int rank(Ideas::Status status) {
    switch (status) {
    case Ideas::Status::promoted: return 0;
    case Ideas::Status::inbox: return 1;
    case Ideas::Status::done: return 2;
    case Ideas::Status::dropped: return 3;
    }
    // Reached only by a value outside the enum, which then sorts after dropped.
    return 4;
}

std::vector<Row> rows(const Ideas::Doc& doc, std::string_view root, const IdeaSidecar& sidecar, bool showAll,
                      const std::function<bool(const std::string&)>& partnerLive) {
    std::vector<Row> out;
    for (const auto& idea : doc.ideas) {
        if (!showAll && idea.status != Ideas::Status::inbox && idea.status != Ideas::Status::promoted) continue;
        Row row{idea, std::nullopt, false};
        if (const auto* entry = sidecar.find(IdeaSidecar::key(root, idea.id))) {
            row.hand = entry->hand;
            // An empty callback counts as no live partner; calling it would throw.
            row.partnerLive = entry->partner && partnerLive && partnerLive(*entry->partner);
        }
        out.push_back(std::move(row));
    }
    // Ids 3 (inbox), 2 (promoted) and 7 (inbox) come out as 2, 7, 3. The sort is stable, so ideas
    // sharing a status and an id keep their document order.
    std::stable_sort(out.begin(), out.end(), [](const Row& a, const Row& b) {
        const int ra = rank(a.idea.status), rb = rank(b.idea.status);
        if (ra != rb) return ra < rb;
        return a.idea.id > b.idea.id;
    });
    return out;
}

Counts counts(const Ideas::Doc& doc, const std::vector<Row>& rows) {
    Counts c;
    for (const auto& idea : doc.ideas) {
        if (idea.status == Ideas::Status::inbox) ++c.inbox;
        if (idea.status == Ideas::Status::promoted) ++c.refining;
    }
    c.waiting = int(std::count_if(rows.begin(), rows.end(), waiting));
    return c;
}

std::string countsLine(const std::optional<Counts>& counts) {
    if (!counts) return "no project on this tab";
    std::string line = std::to_string(counts->inbox) + " INBOX \u00B7 " + std::to_string(counts->refining) + " REFINING";
    if (counts->waiting > 0) line += " \u00B7 " + std::to_string(counts->waiting) + " WAITING TO HAND";
    return line;
}

std::string signature(const std::optional<std::string>& root, std::optional<int64_t> mtimeNanos, int version,
                      bool showAll) {
    // A missing root gives the same text as an empty one, and a missing time the same as 0.
    return root.value_or("") + "|" + std::to_string(mtimeNanos.value_or(0)) + "|" + std::to_string(version) + "|" +
           (showAll ? "true" : "false");
}

Glyph glyph(const Row& row) {
    // A waiting hand hides a live partner, and either hides the status.
    if (waiting(row)) return Glyph::waiting;
    if (row.partnerLive) return Glyph::partner;
    switch (row.idea.status) {
    case Ideas::Status::inbox: return Glyph::inbox;
    case Ideas::Status::promoted: return Glyph::promoted;
    case Ideas::Status::done: return Glyph::done;
    case Ideas::Status::dropped: return Glyph::dropped;
    }
    return Glyph::inbox;
}

std::string_view glyphText(Glyph glyph) {
    switch (glyph) {
    case Glyph::waiting: return "\u29D7";
    case Glyph::partner: return "\u25D0";
    case Glyph::inbox: return "\u25CC";
    case Glyph::promoted: return "\u25CF";
    case Glyph::done: return "\u2713";
    case Glyph::dropped: return "\u2715";
    }
    return "";
}

double textAlpha(const Ideas::Idea& idea, Time now) {
    const auto stamped = Ideas::date(idea.ts);
    if (!stamped) return 0.92;
    if (idea.status == Ideas::Status::done || idea.status == Ideas::Status::dropped) return 0.45;
    if (idea.status == Ideas::Status::inbox && now - *stamped > kStale) return 0.55;
    return 0.92;
}

std::string meta(const Row& row, Time now) {
    std::vector<std::string> parts{"#" + std::to_string(row.idea.id),
                                   UnicodeText::upper(rawValue(row.idea.status)), Ideas::age(row.idea.ts, now)};
    if (waiting(row)) {
        parts.push_back("\u2192 " + row.hand->to + " \u00B7 " + UnicodeText::upper(row.hand->how) + " AT ITS TURN END");
    } else if (row.hand) {
        // The first branch took the undelivered hands, so the delivery time can be dereferenced
        // here.
        parts.push_back("\u2713 HANDED \u2192 " + row.hand->to + " " + Ideas::age(Ideas::utcStamp(*row.hand->delivered), now));
    } else if (row.partnerLive) {
        parts.push_back("PARTNER ON IT");
    } else if (row.idea.spec) {
        parts.push_back("SPEC");
    }
    std::string line;
    for (const auto& part : parts) {
        // Skipping empty parts keeps two separators from meeting.
        if (part.empty()) continue;
        if (!line.empty()) line += " \u00B7 ";
        line += part;
    }
    return line;
}

std::array<Rect, 4> pillRects(double W, double H, double pillH) {
    // Takes off 8 at each side and three gaps of 6. W = 274 gives pills 60 wide at x = 8, 74, 140
    // and 206, the last ending 8 short of the edge; W must exceed 34 for a positive width.
    const double w = (W - 16 - 18) / 4;
    std::array<Rect, 4> out;
    for (int i = 0; i < 4; ++i) out[size_t(i)] = Rect{8 + i * (w + 6), H - 32, w, pillH};
    return out;
}

PillLabel pillLabel(double w, double h, double textW) {
    const double textH = std::max(0.0, h - 8);
    if (textW <= w - 12) return {Rect{6, 4, std::max(0.0, w - 12), textH}, 1};
    const double room = std::max(0.0, w - 6);
    // In a pill 60 wide, a label of 52 fits the 54 of room at full size, and one of 72 is scaled
    // to 0.75. Beyond 108 the scale stays at 0.5 and the label is wider than its frame.
    return {Rect{3, 4, room, textH}, textW <= room ? 1 : std::max(0.5, room / textW)};
}

}  // namespace vorn::ThoughtsDrawerRows
