#pragma once
// The application-wide log: every message goes to the system log and, as one time-stamped line
// ("HH:mm:ss.SSS I message", line breaks and other controls in the message escaped), to
// ~/Library/Logs/Vorn/vorn.log. Side logs of JSON lines live in the
// same folder. Callable from any thread; never fails its caller.
#include <cstdint>
#include <string>

namespace vorn::Log {

void info(const std::string& message);
void warn(const std::string& message);
// `info`, the first time in the run that it is asked with this key; later asks write nothing (what a
// reader made on demand finds once, said once).
void infoOnce(const std::string& key, const std::string& message);

// Appends `text` unchanged (no line feed added) to the side log `name` in the log folder.
// Callers that append to one side log from several threads serialise themselves.
void appendSidecar(const std::string& name, const std::string& text);

// Moves the file at `path` to `path` + ".1" when it is larger than `cap` bytes; true when moved.
bool rotateIfNeeded(const std::string& path, int64_t cap);

// The log folder and file. Computed from the home folder the first time they are needed.
std::string dir();
std::string url();

inline constexpr int64_t kLogCap = 5'242'880;
inline constexpr int64_t kSidecarCap = 1'048'576;

// Closes the file, forgets the folder and the keys said once, so that the next line starts a new
// run under the current HOME (tests).
void resetForTesting();

}  // namespace vorn::Log
