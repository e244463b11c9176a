/*
 * Turns threads, search hits and source health into the values the conversation list displays.
 * searchResults and highlightRanges both cut the query with queryPieces, so the rows found and the
 * marks drawn follow the same pieces. previewPrefix and switcherSegments both take their names
 * from sourceName. Rows refer to threads and hits by index, so they hold just as long as those
 * vectors stay unchanged.
 */
#include "VornCore/messages/ConversationRows.h"

#include <algorithm>
#include <cctype>

#include "VornCore/text/UnicodeText.h"

namespace vorn::ConversationRows {

std::vector<std::string> queryPieces(std::string_view query) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : query) {
        if (c == ' ' || c == '\t') {
            if (!piece.empty()) out.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is collected.
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

// An empty query gives no value, while a search that finds nothing gives an empty list; callers
// have to tell the two apart. Hits are added without testing them against the query again.
std::optional<std::vector<ListRow>> searchResults(std::string_view query, const std::vector<Thread>& threads,
                                                  const std::optional<std::vector<SearchHit>>& hits) {
    const auto pieces = queryPieces(query);
    if (pieces.empty()) return std::nullopt;
    std::vector<ListRow> rows;
    for (std::size_t i = 0; i < threads.size(); ++i) {
        const bool all = std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) {
            return !MessagesProvider::matchRanges(p, threads[i].name).empty();
        });
        if (all) rows.push_back({ListRow::Kind::thread, i});
    }
    if (hits)
        for (std::size_t i = 0; i < hits->size(); ++i) rows.push_back({ListRow::Kind::hit, i});
    return rows;
}

// Sorting by location lets the merge look at just the last range kept. Matches at 0 and 2, each 3
// long, become one range at 0 of length 5; ranges that merely touch are joined too.
std::vector<MessagesProvider::TextRange> highlightRanges(std::string_view query, std::string_view text) {
    std::vector<MessagesProvider::TextRange> all;
    for (const auto& piece : queryPieces(query))
        for (const auto& r : MessagesProvider::matchRanges(piece, text)) all.push_back(r);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    std::vector<MessagesProvider::TextRange> merged;
    for (const auto& r : all) {
        if (!merged.empty() && r.location <= merged.back().location + merged.back().length) {
            auto& last = merged.back();
            // Takes the larger end, since a range inside the previous one must not shorten it.
            last.length = std::max(last.location + last.length, r.location + r.length) - last.location;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

// The source goes through sourceName before the capitals, so a group from "sms" gets "GOOGLE ·
// GROUP · ".
std::string previewPrefix(const Thread& thread, bool sourcePicked) {
    std::string prefix;
    if (!sourcePicked && thread.source && !thread.source->empty())
        prefix = UnicodeText::upper(sourceName(*thread.source)) + " \u00b7 ";
    if (thread.isGroup) prefix += "GROUP \u00b7 ";
    return prefix;
}

// Known ids are compared in lower case, several of them sharing one name. Other ids keep their
// spelling but for the first character: "work" gives "Work". The empty id returns before next is
// asked for a character.
std::string sourceName(std::string_view id) {
    const std::string lower = UnicodeText::lower(id);
    if (lower == "sms" || lower == "google" || lower == "gmessages") return "Google";
    if (lower == "imessage" || lower == "apple") return "Apple";
    if (lower == "slack") return "Slack";
    if (id.empty()) return "";
    // The first character (a whole scalar, not a byte) in upper case, the rest as given.
    std::size_t at = 0;
    UnicodeText::next(id, at);
    return UnicodeText::upper(id.substr(0, at)) + std::string(id.substr(at));
}

// `unread` runs parallel to `threads` by index; the shorter of the two ends a tab's count. "ALL"
// counts the flags themselves, so it includes threads without a source or whose source has no tab.
// A tab's id has to equal the thread's source exactly, case included.
std::vector<Segment> switcherSegments(const std::vector<Health::Source>& tabs, const std::vector<Thread>& threads,
                                      const std::vector<bool>& unread) {
    std::vector<Segment> out;
    const auto total = std::count(unread.begin(), unread.end(), true);
    out.push_back({total ? "ALL " + std::to_string(total) : "ALL", "", ""});
    for (const auto& tab : tabs) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < threads.size() && i < unread.size(); ++i)
            if (unread[i] && threads[i].source && *threads[i].source == tab.id) ++n;
        Segment s;
        s.source = tab.id;
        s.label = sourceName(tab.id);
        if (n) s.label += " " + std::to_string(n);
        if (!tab.healthy) s.label += " \u26a0";
        s.toolTip = tab.healthy ? sourceName(tab.id)
                                : sourceName(tab.id) + " is down: " + tab.reason.value_or("no reason given");
        out.push_back(std::move(s));
    }
    return out;
}

// Six hex digits after "#" fit 24 bits, so `value` cannot overflow. "#FF8000" gives 1.0, about
// 0.502 and 0.
std::optional<std::array<double, 3>> hexColour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(1)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                : std::tolower(c) - 'a' + 10);
    }
    return std::array<double, 3>{((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

}  // namespace vorn::ConversationRows
