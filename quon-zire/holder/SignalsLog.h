#pragma once
// The signals log: one time-stamped line per notable event of a session.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quon {

// The size at which the signals log is moved to <log>.1 (replacing an older one) and begun afresh, as
// the application does with its own log: a peer that connects and leaves in a loop, or a program
// that rings the bell without end, never fills the disk.
inline constexpr std::size_t kSignalsLogCap = 1u << 20;

// "HH:MM:SS.mmm" for a local time of day.
std::string format_log_time(int hours, int minutes, int seconds, int milliseconds);

// Appends "<local time> <text>\n" to the log at `path` (created 0600 when missing), first moving a
// log that has reached `cap` bytes to <path>.1. Failures are ignored: the log never stops the holder.
void log_signal(const std::string& path, std::string_view text, std::size_t cap = kSignalsLogCap);

// The holder's writer of its signals log: a line that repeats the one before it exactly is counted,
// not written, and the count goes out as one line ("<text> (N more times)") when another line comes or
// at the next flush.
class SignalsLog {
public:
    explicit SignalsLog(std::string path = {}, std::size_t cap = kSignalsLogCap) : path_(std::move(path)), cap_(cap) {}

    void write(std::string_view text);
    // Writes the count of repeats not yet written, if any.
    void flush_repeats();

private:
    std::string path_;
    std::size_t cap_;
    std::string last_;
    std::uint64_t repeats_ = 0;
};

}  // namespace quon
