#pragma once
// `events <id> [--since N] [--wait SECS]`: prints the event lines an agent session keeps, or waits for
// new ones.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The `--since` value: an unsigned decimal integer with an optional leading "+"; anything else 0.
unsigned long long parse_since(std::optional<std::string_view> text);

// The `--wait` value in seconds: a decimal number (fraction and exponent allowed), capped at a year;
// absent, not a number, negative or not finite: 0.
double parse_wait(std::optional<std::string_view> text);

// The event's `seq` when it is a non-negative integer.
std::optional<unsigned long long> event_seq(const nlohmann::json& event);

// The events to print: objects whose `seq` is greater than `since`, in arrival order.
std::vector<nlohmann::json> events_after(const std::vector<nlohmann::json>& events, unsigned long long since);

[[noreturn]] void verb_events(const std::vector<std::string>& args);

}  // namespace quon
