#include "VornCore/transcripts/TranscriptRows.h"

#include <nlohmann/json.hpp>

#include "VornCore/text/JsonNesting.h"
#include "VornCore/transcripts/ShownFields.h"

namespace vorn::AgentStream {
namespace {

// True for a row whose own "type" is "progress" (hook and tool progress): most lines of a recent
// claude transcript, and none of them read by anything that shows the session. Told from the text
// without parsing it: the marker must stand at the top level of the object, not inside a nested one
// (a JSON string cannot hold it, since its quotes would be escaped there).
bool progressRow(std::string_view line) {
    static constexpr std::string_view marker = "\"type\":\"progress\"";
    std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return false;
    JsonNesting nesting;
    for (std::size_t i = 0; i < at; ++i) nesting.feed(line[i]);
    return nesting.depth() == 1 && !nesting.inString();
}

template <class Parse>
std::vector<Row> rowsParsedBy(std::string_view jsonl, Parse parse) {
    std::vector<Row> out;
    std::int64_t number = 0;
    std::size_t start = 0;
    while (start < jsonl.size()) {
        std::size_t end = jsonl.find('\n', start);
        if (end == std::string_view::npos) end = jsonl.size();
        std::string_view piece = jsonl.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        ++number;
        // A cheap test before the parser: only a line that opens an object can give a row.
        std::size_t first = piece.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || piece[first] != '{') continue;
        if (progressRow(piece)) continue;
        if (auto parsed = parse(piece)) out.push_back(Row{number, std::move(*parsed)});
    }
    return out;
}

}  // namespace

std::vector<Row> rows(std::string_view jsonl) { return rowsParsedBy(jsonl, JsonPick::parseObject); }

std::vector<Row> shownRows(std::string_view jsonl) { return rowsParsedBy(jsonl, ShownFields::parse); }

}  // namespace vorn::AgentStream
