#pragma once
// The numbered rows of an agent transcript (JSON Lines): one JSON object per non-empty line,
// numbered from 1; a line that does not read as an object is skipped but keeps its number, and so
// is a "progress" row, which no reader uses.
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>  // a row holds its JSON object by value

#include "VornCore/transcripts/Json.h"

namespace vorn {

struct TranscriptRow {
    std::int64_t n = 0;
    Json d;
};

namespace AgentStream {

using Row = TranscriptRow;

std::vector<Row> rows(std::string_view jsonl);
// The same rows holding only the fields that the session's readers (items, meta, feed, title,
// pipeline runs) look at: what those readers make of them is the same, for a fraction of the parse.
std::vector<Row> shownRows(std::string_view jsonl);

}  // namespace AgentStream
}  // namespace vorn
