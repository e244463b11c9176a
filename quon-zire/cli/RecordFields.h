#pragma once
// Reading members of a session record written by any holder, old or new: a member counts only when
// it has the expected JSON type; absence or another type gives the caller's default.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// True for an object with at least one member; anything else is a record without fields.
bool record_has_fields(const nlohmann::json& record);

// A JSON string member.
std::optional<std::string> field_text(const nlohmann::json& record, std::string_view key);

// A JSON integer member that fits a signed 64-bit value; a number with a fraction never counts.
std::optional<std::int64_t> field_integer(const nlohmann::json& record, std::string_view key);

// Any JSON number member, as seconds since the Unix epoch.
std::optional<double> field_time(const nlohmann::json& record, std::string_view key);

// A JSON boolean member.
std::optional<bool> field_flag(const nlohmann::json& record, std::string_view key);

// The member's value unchanged, or null when the record has no such member.
nlohmann::json field_copy(const nlohmann::json& record, std::string_view key);

// True when the record has the member at all, whatever its value.
bool has_field(const nlohmann::json& record, std::string_view key);

}  // namespace quon
