#pragma once
// The application's memory of every interactive agent session it has seen running: what lets it offer,
// after the fact, to resume sessions that vanished without the user ending them (above all those lost
// when the computer restarted). A plain value; its owner loads, ticks and saves it on the main thread.
//
// Points in time are seconds since 2001-01-01 00:00:00 UTC (double); durations are seconds.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class SessionLedger {
public:
    static constexpr double kRecoveryWindow = 259'200;  // three days
    static constexpr double kKeep = 1'209'600;          // fourteen days
    static constexpr double kTickSeconds = 5;
    static constexpr double kSaveInterval = 60;
    static constexpr size_t kTranscriptTailBytes = 16'384;

    struct Entry {
        std::string sessionId;
        std::string cwd;
        std::string name;
        std::optional<std::string> title;
        int64_t pid = 0;
        double firstSeen = 0;
        double lastSeen = 0;
        std::optional<double> goneAt;
        bool endedCleanly = false;
        bool dismissed = false;
        std::optional<double> lostInRestart;
        bool operator==(const Entry&) const = default;
    };

    // One session found running at this tick.
    struct Live {
        std::string sessionId;
        std::string cwd;
        std::string name;
        std::optional<std::string> title;
        int64_t pid = 0;
    };

    std::map<std::string, Entry> entries;

    bool operator==(const SessionLedger&) const = default;

    // Folds in this tick's live sessions and marks the others gone; the identifiers newly marked gone.
    // A live value whose session identifier is not a well-formed one is ignored.
    std::vector<std::string> update(const std::vector<Live>& live, double now, std::optional<double> bootedAt);

    void markEnded(const std::string& sessionId);
    // The application ended a session itself: marks the entry of that session when its identifier is
    // known, else the live entry with that process identifier, never a gone entry whose old process
    // identifier has since been reused.
    void markEndedSession(const std::optional<std::string>& sessionId, int64_t pid);
    void dismiss(const std::string& sessionId);

    // Gone, not ended or dismissed, gone at most `window` seconds ago; those lost in the latest restart
    // first, then later `goneAt` first, then by name.
    std::vector<Entry> recoverable(double now, double window) const;
    // The leading run of `recoverable` that was lost in the latest restart.
    std::vector<Entry> lostInRestart(double now, double window) const;
    // Drops entries gone longer than `keep` seconds.
    void prune(double now, double keep);

    // Whether the end of a transcript shows the user's `/exit`.
    static bool endedWithExit(std::string_view transcriptTail);
};

}  // namespace vorn
