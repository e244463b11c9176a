#pragma once
// The end of a transcript file on disk: the file is opened through Platform (never blocking on a FIFO
// or a device) and its tail is read backwards in chunks by the pure reader.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::TranscriptTailFile {

// Absent only when the file cannot be opened for reading; empty for anything that is not a regular file.
std::optional<std::string> read(const std::string& path, std::int64_t minLines, std::uint64_t maxBytes,
                                std::uint64_t chunk);

}  // namespace vorn::TranscriptTailFile
