#pragma once
// Signals found in a session's terminal output, and the parser that tells notification sequences
// (OSC 9, 99 and 777) from every other operating system command.
#include <cstdint>
#include <string>
#include <string_view>

namespace quon {

// One signal found in terminal output.
struct TerminalSignal {
    enum class Kind : std::uint8_t {
        notify,  // a desktop notification: `code` is 9, 99 or 777, `text` its text (possibly empty)
        osc,     // any other OSC sequence: `code` is its number, or -1 when it has no readable number
        bell,    // a BEL outside any OSC sequence (found by the output scanner, never by the parser)
    };

    Kind kind = Kind::bell;
    std::int64_t code = 0;
    std::string text;

    static TerminalSignal notify(std::int64_t code, std::string text) { return {Kind::notify, code, std::move(text)}; }
    static TerminalSignal osc(std::int64_t code) { return {Kind::osc, code, {}}; }
    static TerminalSignal bell() { return {Kind::bell, 0, {}}; }

    bool operator==(const TerminalSignal&) const = default;
};

// Reads the payload of one OSC sequence (the bytes between ESC "]" and its BEL or ESC "\"
// terminator) and returns a `notify` or an `osc` signal. Bytes that are not UTF-8 become U+FFFD.
// Pure and total: it keeps no state and never fails.
TerminalSignal parse_osc_notification(std::string_view payload);

}  // namespace quon
