/*
 * Filters the transcript's items, computes row sizes and gaps, and keeps the reading position when
 * the rows are laid out anew. An anchor taken from the old rows records which item is at the top
 * edge and how far it is scrolled; after the new layout the same item is looked up by its key and
 * turned back into a scroll position. Items and rows are matched by index, so both lists must come
 * from the same filtered list.
 */
#include "VornCore/agenttile/StreamRows.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/text/Utf16Text.h"

namespace vorn::StreamRows {

using AgentStream::Kind;

Kinds allKinds() { return {Kind::hail, Kind::says, Kind::tool, Kind::ask, Kind::fault, Kind::cmd}; }

std::vector<AgentStream::Item> visible(const std::vector<AgentStream::Item>& items, const Kinds& kinds,
                                       std::string_view query, const std::optional<AgentStream::Item>& prompt) {
    std::string_view q = query;
    const std::size_t first = q.find_first_not_of(" \t");
    // A query of blanks and tabs alone becomes empty and filters nothing.
    q = first == std::string_view::npos ? std::string_view() : q.substr(first, q.find_last_not_of(" \t") - first + 1);
    const std::string needle = UnicodeText::lower(q);
    std::vector<AgentStream::Item> out;
    for (const AgentStream::Item& item : items) {
        if (!kinds.contains(item.kind)) continue;
        // A hit in the text, the tag or the detail is enough; case is ignored by lowering both
        // sides.
        if (!needle.empty() && UnicodeText::lower(item.text).find(needle) == std::string::npos &&
            UnicodeText::lower(item.tag).find(needle) == std::string::npos &&
            (!item.detail || UnicodeText::lower(*item.detail).find(needle) == std::string::npos))
            continue;
        out.push_back(item);
    }
    // The prompt is added after the loop, so neither the kinds nor the query can hide it, and it
    // comes last.
    if (prompt) out.push_back(*prompt);
    return out;
}

// Any view of 176 or less gets the minimum of 80.
double textWidth(double viewWidth) { return std::max(viewWidth - 88 - 8, 80.0); }

Measured bodyHeight(double measured) {
    // An infinite or NaN measurement would spread into every row position below, so a fixed height
    // stands in and the flag is set.
    if (!std::isfinite(measured)) return {40, true};
    const double h = std::ceil(measured);
    // The flag is judged on the height before the cap.
    return {std::min(h, capHeight), h > warnHeight};
}

// An ask with a time, a body of 50 and one row of pills takes 50 + 34 + 20 = 104. Images add their
// 104 once.
double rowHeight(const AgentStream::Item& item, const RowParts& parts) {
    double total = parts.body;
    if (parts.detail) total += std::ceil(*parts.detail) + 4;
    if (item.kind == Kind::ask) total += 34 * static_cast<double>(parts.pillRows) + 20;
    if (parts.images) total += 104;
    return std::max(total, item.at ? 34.0 : 20.0);
}

double gapAfter(const AgentStream::Item& item) { return item.kind == Kind::tool || item.kind == Kind::cmd ? 8 : 14; }

// Time, tag and the start of the text identify an item across layouts. Items that agree in all
// three share a key, which restoreTarget has to sort out.
std::string anchorKey(const AgentStream::Item& item) {
    double seconds = 0;
    if (item.at) seconds = std::chrono::duration<double>(item.at->time_since_epoch()).count();
    // Characters as the text system counts them: UTF-16 units, never cutting a pair in two.
    std::u16string text = Utf16Text::fromUtf8(item.text);
    if (text.size() > 60) {
        text.resize(60);
        // A high surrogate at the end means the cut took its low half, so it goes too and 59 units
        // remain.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    }
    std::string number = fmt::format("{}", seconds);
    // A whole number may print without a fraction; this makes 12 read "12.0". An item without a
    // time gets "0.0".
    if (number.find_first_of(".e") == std::string::npos) number += ".0";
    return number + "|" + item.tag + "|" + Utf16Text::toUtf8(text);
}

// Takes the first row whose bottom lies below top. With rows at 0 (height 100) and 114 (height
// 50), a top of 130 gives the second row with offset 16, and 105, in the gap, gives the same row
// with offset -9.
std::optional<Anchor> anchor(const std::vector<AgentStream::Item>& items, const std::vector<Row>& rows, double top) {
    for (std::size_t i = 0; i < rows.size() && i < items.size(); ++i)
        if (top < rows[i].y + rows[i].h) return Anchor{anchorKey(items[i]), top - rows[i].y, rows[i].y};
    return std::nullopt;
}

std::optional<double> restoreTarget(const Anchor& anchor, const std::vector<AgentStream::Item>& items,
                                    const std::vector<Row>& rows, double viewHeight, double clipHeight) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < rows.size() && i < items.size(); ++i) {
        if (anchorKey(items[i]) != anchor.key) continue;
        // Among items with the same key the row nearest the old position wins; on a tie the
        // earlier one stays.
        if (!best || std::abs(rows[i].y - anchor.y) < std::abs(rows[*best].y - anchor.y)) best = i;
    }
    if (!best) return std::nullopt;
    // An offset of 16 on a row now at 300 gives 316, held between 0 and the end of the content.
    // The outer max gives 0 when the content is shorter than the clip.
    return std::max(0.0, std::min(anchor.offset + rows[*best].y, viewHeight - clipHeight));
}

double endTarget(double viewHeight, double clipHeight) { return std::max(0.0, viewHeight - clipHeight); }

}  // namespace vorn::StreamRows
