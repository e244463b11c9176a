#include "VornCore/agents/TermSignals.h"

#include <unicode/unistr.h>

#include <optional>

namespace vorn {

namespace {

constexpr uint8_t ESC = 0x1B, BEL = 0x07;

// A signed decimal number: an optional sign, then digits only, within the signed 64-bit range.
std::optional<int64_t> signedNumber(std::string_view s) {
    size_t i = 0;
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return std::nullopt;
    uint64_t value = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        uint64_t digit = uint64_t(s[i] - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative) return value == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(value);
    return static_cast<int64_t>(value);
}

std::string validUtf8(const std::string& bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(out);
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

TermSignals::Event TermSignals::finish() const {
    std::string text = validUtf8(osc_);
    auto semi = text.find(';');
    std::string codePart = semi == std::string::npos ? text : text.substr(0, semi);
    std::string rest = semi == std::string::npos ? std::string() : text.substr(semi + 1);
    auto code = signedNumber(codePart);
    if (!code) return Event::oscCode(-1);
    switch (*code) {
        case 777:
            if (startsWith(rest, "notify;")) return Event::notify(777, rest.substr(7));
            return Event::oscCode(777);
        case 99:
            return Event::notify(99, rest);
        case 9:
            if (startsWith(rest, "4;")) return Event::oscCode(9);
            return Event::notify(9, rest);
        default:
            return Event::oscCode(*code);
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
                if (b == ESC) break;
                if (b == ']') {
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
