#pragma once
// Reads the end of a growing transcript backwards in fixed chunks until it holds enough whole lines
// or has read enough bytes; lines longer than `blobLimit` have their image strings ("data", "base64")
// emptied so that the row parser never sees a line of unbounded size.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::TranscriptTail {

inline constexpr std::int64_t blobLimit = 400000;

// Absent only when the file cannot be opened for reading.
std::optional<std::string> read(const std::string& path, std::int64_t minLines, std::uint64_t maxBytes,
                                std::uint64_t chunk);

// The line with every "data" and "base64" string value longer than `limit` UTF-8 bytes emptied.
std::string elide(std::string_view line, std::int64_t limit);

}  // namespace vorn::TranscriptTail
