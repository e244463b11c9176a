#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn::AgentStream {

std::vector<Row> rows(std::string_view jsonl) {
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
        Json parsed = Json::parse(piece.begin(), piece.end(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) continue;
        out.push_back(Row{number, std::move(parsed)});
    }
    return out;
}

}  // namespace vorn::AgentStream
