/*
 * Runs a byte-by-byte state machine over terminal output and turns bells and finished
 * operating-system commands into events. The state and the collected text live in the object, so a
 * sequence split between two scan calls continues where it stopped. That also means one object
 * must serve one stream, fed in order. When a terminator arrives, finish interprets the collected
 * text.
 */
#include "VornCore/agents/TermSignals.h"

#include "VornCore/text/UnicodeText.h"

#include <optional>

namespace vorn {

namespace {
constexpr uint8_t ESC = 0x1B, BEL = 0x07;
}  // namespace

// Splits the text at its first semicolon into a code and the rest. "777;notify;Build;done" becomes
// a notification with code 777 and the text "Build;done"; a 777 without "notify;" is reported by
// code alone.
TermSignals::Event TermSignals::finish() const {
    std::string text = UnicodeText::sanitized(std::string_view(osc_));
    auto semi = text.find(';');
    std::string codePart = semi == std::string::npos ? text : text.substr(0, semi);
    std::string rest = semi == std::string::npos ? std::string() : text.substr(semi + 1);
    long long code = 0;
    if (!UnicodeText::parseInt64(codePart, code)) return Event::oscCode(-1);
    switch (code) {
        case 777:
            if (UnicodeText::startsWith(rest, "notify;")) return Event::notify(777, rest.substr(7));
            return Event::oscCode(777);
        case 99:
            return Event::notify(99, rest);
        case 9:
            // "9;4;" introduces a progress report rather than a message, so "9;4;1;50" must not
            // become a notification.
            if (UnicodeText::startsWith(rest, "4;")) return Event::oscCode(9);
            return Event::notify(9, rest);
        default:
            return Event::oscCode(code);
    }
}

std::vector<TermSignals::Event> TermSignals::scan(const uint8_t* data, size_t size) {
    std::vector<Event> events;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        switch (s_) {
            case State::ground:
                if (b == BEL) events.push_back(Event::bell());
                else if (b == ESC) s_ = State::esc;
                break;
            case State::esc:
                // A repeated escape may itself begin a sequence, so the state stays.
                if (b == ESC) break;
                if (b == ']') {
                    // Cleared at the start of a sequence, not at its end, so pending() still
                    // returns the last text after its event.
                    osc_.clear();
                    s_ = State::osc;
                } else {
                    s_ = State::ground;
                }
                break;
            case State::osc:
                if (b == BEL) {
                    events.push_back(finish());
                    s_ = State::ground;
                } else if (b == ESC) {
                    s_ = State::oscEsc;
                } else if (osc_.size() < kOscLimit) {
                    osc_.push_back(static_cast<char>(b));
                }
                break;
            case State::oscEsc:
                if (b == '\\') {
                    events.push_back(finish());
                    s_ = State::ground;
                } else {
                    // An escape without a backslash after it does not end the sequence; both bytes
                    // are kept as text.
                    if (osc_.size() < kOscLimit) {
                        osc_.push_back(static_cast<char>(ESC));
                        osc_.push_back(static_cast<char>(b));
                    }
                    s_ = State::osc;
                }
                break;
        }
    }
    return events;
}

}  // namespace vorn
