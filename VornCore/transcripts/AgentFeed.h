#pragma once
// A short feed of what happened in an agent transcript (one tagged line per prompt, reply, tool use
// and failed result), the session title, the tool use still waiting, and the one-line functions that
// every transcript reader shares: a tool's tag word and summary, a text's first line, a result's text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn::AgentFeed {

struct Entry {
    std::optional<Date> at;
    std::string tag;
    std::string text;
    bool operator==(const Entry&) const = default;
};

struct Feed {
    std::optional<std::string> title;
    std::vector<Entry> entries;
};

Feed entriesFromRows(const std::vector<TranscriptRow>& rows, std::size_t limit);
Feed entriesFromJSONL(std::string_view jsonl, std::size_t limit);
std::optional<std::string> title(const std::vector<TranscriptRow>& rows);
std::optional<Entry> pending(std::string_view jsonl);

std::string tag(std::string_view toolName);
std::string summary(std::string_view toolName, const Json& input);
std::optional<std::string> firstLine(std::optional<std::string_view> text);
// A tool result's content: the text itself, or the "text" of the first block that has one.
std::optional<std::string> resultText(const Json* content);

// A line cut to at most `max` characters: longer ones keep max - 1 characters and end in "…".
std::string cut(std::string_view line, std::size_t max);

}  // namespace vorn::AgentFeed
