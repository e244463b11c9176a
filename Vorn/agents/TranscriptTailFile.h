#pragma once
// The end of a transcript file on disk: the file is opened through Platform (never blocking on a FIFO
// or a device) and its tail is read backwards in chunks by the pure reader. Its first lines too, where
// older CLIs put the rows that title a session.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::TranscriptTailFile {

// Absent only when the file cannot be opened for reading; empty for anything that is not a regular file.
std::optional<std::string> read(const std::string& path, std::int64_t minLines, std::uint64_t maxBytes,
                                std::uint64_t chunk);

// The file's first whole lines within `maxBytes`, read only when the file is longer than `covered`
// bytes (what a read of its tail already holds); empty otherwise and for anything not a regular file.
std::string head(const std::string& path, std::uint64_t covered, std::uint64_t maxBytes);

}  // namespace vorn::TranscriptTailFile
