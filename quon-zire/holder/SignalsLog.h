#pragma once
// The signals log: one time-stamped line per notable event of a session.
#include <chrono>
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

// How long the signals log of a session that has no record any more (it ended, was recovered or was
// cleared away) is kept after its last line, for a look at how it went.
inline constexpr std::chrono::hours kEndedSessionLogKeep{7 * 24};

// Appends "<local time> <text>\n" to the log at `path` (created 0600 when missing), first moving a
// log that has reached `cap` bytes to <path>.1. False when the line could not be written (errno says
// why); the log never stops the holder.
bool log_signal(const std::string& path, std::string_view text, std::size_t cap = kSignalsLogCap);

// Removes from the sessions directory `dir` the signals logs (<id>.signals.log and its .1) of sessions
// that have neither a record nor a socket there any more, once their last line is kEndedSessionLogKeep
// old. Failures are ignored.
void remove_ended_session_logs(const std::string& dir);

// The holder's writer of its signals log: a line that repeats the one before it exactly is counted,
// not written, and the count goes out as one line ("<text> (N more times)") when another line comes or
// at the next flush.
//
// It holds one descriptor in reserve: a holder that has run out of descriptors lets it go for the
// moment of writing, so that the line saying what failed is not lost for the same reason.
class SignalsLog {
public:
    explicit SignalsLog(std::string path = {}, std::size_t cap = kSignalsLogCap);
    ~SignalsLog();
    SignalsLog(const SignalsLog&) = delete;
    SignalsLog& operator=(const SignalsLog&) = delete;

    void write(std::string_view text);
    // Writes the count of repeats not yet written, if any.
    void flush_repeats();

private:
    void append(std::string_view text);

    std::string path_;
    std::size_t cap_;
    std::string last_;
    std::uint64_t repeats_ = 0;
    int reserve_ = -1;
};

}  // namespace quon
