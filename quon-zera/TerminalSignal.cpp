/*
 * Sorts the payload of an OSC sequence into a notification or any other command. The bytes are
 * first made well-formed text, then split at the first semicolon; read_code reads the part before
 * it, and that number picks the case. A number that cannot be read becomes -1 and ends in the
 * default case.
 */
#include "quon-zera/TerminalSignal.h"

#include <charconv>
#include <optional>

#include "quon-zera/Utf8.h"

namespace quon {
namespace {

// A signed 64-bit decimal: at most one sign, then one or more ASCII digits, nothing else.
std::optional<std::int64_t> read_code(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses the empty text and a sign with no digits after it.
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parse the magnitude as unsigned so that the most negative value reads too.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The digits are already checked, so what fails here is a magnitude too large for 64 bits.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > kMaxPositive) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // 9223372036854775808 does not fit a signed 64-bit integer, so it cannot be converted and then
    // negated like the others.
    if (magnitude == kMaxPositive + 1) return INT64_MIN;
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace

TerminalSignal parse_osc_notification(std::string_view payload) {
    // The views below point into this string, so it must outlive them; text that goes into a
    // signal is copied out.
    const std::string text = utf8_lossy(payload);
    const std::size_t semicolon = text.find(';');
    const std::string_view whole(text);
    const std::string_view number = whole.substr(0, semicolon);
    // Only the first semicolon splits: "9;a;b" has the text "a;b". Without one the whole payload
    // is the number, and "9" is a notification with empty text.
    const std::string_view rest = semicolon == std::string::npos ? std::string_view{} : whole.substr(semicolon + 1);
    const std::int64_t code = read_code(number).value_or(-1);
    switch (code) {
    case 9:
        // "9;4;..." is a progress report, not a notification.
        if (rest.starts_with("4;")) return TerminalSignal::osc(9);
        return TerminalSignal::notify(9, std::string(rest));
    case 99: return TerminalSignal::notify(99, std::string(rest));
    case 777:
        // "777;notify;Build;done" yields "Build;done"; the 7 is the length of "notify;".
        if (rest.starts_with("notify;")) return TerminalSignal::notify(777, std::string(rest.substr(7)));
        return TerminalSignal::osc(777);
    default: return TerminalSignal::osc(code);
    }
}

}  // namespace quon
