/*
 * Reads single members of a JSON record without throwing when one is absent or has another type.
 * The readers look the value up through `member`, and the typed ones check its JSON type before
 * they convert it. A record that is not an object behaves like one without members, so callers may
 * pass a parsed document of any type.
 */
#include "quon-zire/cli/RecordFields.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace quon {
namespace {

// The pointer points into `record` and must not outlive it. A member whose value is null is still
// found.
const nlohmann::json* member(const nlohmann::json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

bool record_has_fields(const nlohmann::json& record) { return record.is_object() && !record.empty(); }

std::optional<std::string> field_text(const nlohmann::json& record, std::string_view key) {
    const auto* value = member(record, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> field_integer(const nlohmann::json& record, std::string_view key) {
    const auto* value = member(record, key);
    if (!value) return std::nullopt;
    // This test comes first because is_number_integer is true for unsigned numbers too.
    // 9223372036854775808 is one above the signed limit and gives none instead of turning
    // negative.
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<double> field_time(const nlohmann::json& record, std::string_view key) {
    const auto* value = member(record, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<bool> field_flag(const nlohmann::json& record, std::string_view key) {
    const auto* value = member(record, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

nlohmann::json field_copy(const nlohmann::json& record, std::string_view key) {
    const auto* value = member(record, key);
    // Null can mean an absent member or one that holds null; has_field tells the two apart.
    return value ? *value : nlohmann::json();
}

bool has_field(const nlohmann::json& record, std::string_view key) { return member(record, key) != nullptr; }

}  // namespace quon
