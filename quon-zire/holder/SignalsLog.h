#pragma once
// The signals log: one time-stamped line per notable event of a session.
#include <string>
#include <string_view>

namespace quon {

// "HH:MM:SS.mmm" for a local time of day.
std::string format_log_time(int hours, int minutes, int seconds, int milliseconds);

// Appends "<local time> <text>\n" to the log at `path` (created 0600 when missing). Failures are
// ignored: the log never stops the holder.
void log_signal(const std::string& path, std::string_view text);

}  // namespace quon
