#pragma once
// The voice tool's event lines (one JSON object per line) and the accumulator of one listening run:
// the utterances heard and the close reason; how the tool's process ended; what its listen help
// announces; and the context hint of names passed to it. Pure; a line it cannot read gives no event.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct VoiceStream {
    struct Event {
        enum class Case { open, utterance, level, warning, wake, wakeRejected, close, wakeTimeout };
        Case kind = Case::wakeTimeout;
        std::vector<std::string> contextDropped;  // open
        std::string text;        // utterance; warning's, wake's phrase, wakeRejected's and close's reason
        std::string endReason;   // utterance
        double level = 0;        // level, 0…1
        bool speech = false;     // level
        bool operator==(const Event&) const = default;
    };

    struct Capabilities {
        bool stream = false;
        bool levels = false;
        bool wake = false;
        bool operator==(const Capabilities&) const = default;
    };

    std::vector<std::string> parts;
    std::optional<std::string> closed;

    static std::optional<Event> parse(std::string_view line);
    void feed(const Event& event);
    // The utterances joined with single blanks.
    std::string text() const;
    // "mic_blocked", "failed(<status>)", or none for a normal end (0, 2, 15).
    static std::optional<std::string> trouble(const std::optional<std::string>& reason, int32_t exitCode);
    static Capabilities capabilities(std::string_view listenHelp);
    // Names then extra words, blanks and tabs trimmed, duplicates (any case) dropped, joined with
    // ", " while within `maxChars` characters.
    static std::string contextLine(const std::vector<std::string>& names, const std::vector<std::string>& extra,
                                   std::size_t maxChars);
};

}  // namespace vorn
