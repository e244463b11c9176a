#pragma once
// Reading the JSON lines of vendor tools member by member: a member is taken only when it has the
// expected JSON type; absence or another type gives the reader's default, never a failure.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "quon-zera/AgentEvent.h"

namespace quon::vendor_json {

// The line as one JSON value, or none when it is not exactly one JSON text (strings must be UTF-8,
// nesting is bounded by kMaxJsonDepth).
std::optional<nlohmann::json> parse_line(std::string_view line);

// True when the line holds nothing but space, tab, line feed and carriage return.
bool is_blank(std::string_view line);
// True when the line holds nothing but space, tab, line feed, form feed and carriage return: a line
// that the lane passes over without counting it.
bool is_blank_line(std::string_view line);

// The member reached from `value` through `keys` (object members only), or nullptr.
const nlohmann::json* at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);
inline const nlohmann::json* at(const nlohmann::json* value, std::initializer_list<std::string_view> keys) {
    return value ? at(*value, keys) : nullptr;
}

// Its string when `value` is a string, else the empty text.
std::string text(const nlohmann::json* value);
// Its string when `value` is a string, else none.
std::optional<std::string> text_if(const nlohmann::json* value);
// Its value when `value` is a non-negative integer, else 0.
std::uint64_t count(const nlohmann::json* value);
// True only for the JSON value true.
bool flag(const nlohmann::json* value);
// A copy of the whole value; null when missing.
nlohmann::json value(const nlohmann::json* value);
// As a double when `value` is a JSON number of any form, else none.
std::optional<double> number(const nlohmann::json* value);
// True when `value` is an integer (of either sign) other than 0.
bool nonzero_integer(const nlohmann::json* value);
// The compact JSON text (sorted keys) of `value`; empty when it cannot be written.
std::string compact(const nlohmann::json& value);

// The five token counts of a usage object, read as counts from the members named in `keys` (input,
// output, cache read, cache creation, reasoning); all 0 for anything but an object.
struct UsageKeys {
    std::string_view input, output, cache_read, cache_creation, reasoning;
};
Usage usage(const nlohmann::json& value, const UsageKeys& keys);

// The "text" strings of the object elements of the array `content`, joined with one line feed.
std::string joined_texts(const nlohmann::json& content);

// A vendor's stop reason: "end_turn", "max_tokens" and "tool_use" are themselves, any other string
// is `stop`, and a missing or non-string value is `end_turn`.
StopReason stop_reason(const nlohmann::json* value);

}  // namespace quon::vendor_json
