#pragma once
// What the Messages tile's left column shows, as values: the rows of an active search (matching
// conversations, then the provider's hits), a conversation row's preview prefix, the source
// switcher's segment titles and tool tips, source display names and avatar
// colours. Pure.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/messages/MessagesDisplay.h"

namespace vorn::ConversationRows {

using MessagesProvider::Health;
using MessagesProvider::SearchHit;
using MessagesProvider::Thread;

// A row of the list while a search is active: a conversation (index into the threads) or a
// provider hit (index into the hits).
struct ListRow {
    enum class Kind { thread, hit };
    Kind kind = Kind::thread;
    std::size_t index = 0;
    bool operator==(const ListRow&) const = default;
};

// The blank-separated pieces of a query, empty pieces dropped.
std::vector<std::string> queryPieces(std::string_view query);
// Conversations whose name matches every piece (in the threads' order), then every hit in the
// provider's order. None for an empty query: the list shows the conversations again.
std::optional<std::vector<ListRow>> searchResults(std::string_view query, const std::vector<Thread>& threads,
                                                  const std::optional<std::vector<SearchHit>>& hits);
// Every match of every piece in `text`, in text order, overlaps merged.
std::vector<MessagesProvider::TextRange> highlightRanges(std::string_view query, std::string_view text);

// "SMS · GROUP · " and the like: the source's name in capitals while no source is picked, then
// "GROUP · " for a group.
std::string previewPrefix(const Thread& thread, bool sourcePicked);

// A source's display name.
std::string sourceName(std::string_view id);

// The switcher's segments: "ALL" (with the unread count) and one per tab.
struct Segment {
    std::string label;
    std::string toolTip;  // empty for "ALL"
    std::string source;   // empty for "ALL"
    bool operator==(const Segment&) const = default;
};
std::vector<Segment> switcherSegments(const std::vector<Health::Source>& tabs, const std::vector<Thread>& threads,
                                      const std::vector<bool>& unread);

// "#RRGGBB" as red, green and blue in 0…1; none for any other text.
std::optional<std::array<double, 3>> hexColour(std::string_view text);

}  // namespace vorn::ConversationRows
