#pragma once
// A failed call to the model's API as the agent CLI writes it into its transcript while it retries: a
// "system" row of subtype "api_error" with the error, the attempt, the most attempts and the wait
// before the next one. Shown while the agent stalls on it; the next assistant row ends the stall.
#include <optional>
#include <string>

#include "VornCore/transcripts/Json.h"

namespace vorn::ApiError {

struct Notice {
    std::string line;                   // "API ERROR · retry 3/10 in 8 s"
    std::optional<std::string> reason;  // what failed: "529 · Overloaded", "Connection error. · ECONNREFUSED"
    bool operator==(const Notice&) const = default;
};

// The notice of an "api_error" row; none for any other row.
std::optional<Notice> fromRow(const Json& row);

// The notice in one line: its line, then " · " and the reason when there is one.
std::string oneLine(const Notice& notice);

}  // namespace vorn::ApiError
