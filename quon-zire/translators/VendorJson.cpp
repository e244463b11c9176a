/*
 * Lenient access to parsed vendor JSON: `at` walks down to a member or gives null, and the small
 * readers turn that pointer into a plain value. A missing member and one of the wrong type are
 * treated alike, so dialects can chain these calls without checking each step. Readers ending in
 * `_if`, and `number`, keep absence visible; the others fall back to an empty or zero value.
 */
#include "quon-zire/translators/VendorJson.h"

#include "quon-zera/JsonReader.h"
#include "quon-zera/JsonWriter.h"

namespace quon::vendor_json {

std::optional<nlohmann::json> parse_line(std::string_view line) {
    // The holder's reader bounds the nesting depth, so a hostile line cannot exhaust the stack while
    // it is read, copied or written again.
    auto node = read_json(line);
    if (!node) return std::nullopt;
    return node->to_json();
}

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\n\r") == std::string_view::npos;
}

bool is_blank_line(std::string_view line) {
    // Also accepts a form feed, which JSON does not count as whitespace and `is_blank` therefore
    // refuses.
    return line.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

// The result points into `value` and is valid only as long as that is. A member holding JSON null
// is found and gives a pointer, not nullptr.
const nlohmann::json* at(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
    const nlohmann::json* current = &value;
    for (const auto key : keys) {
        if (!current->is_object()) return nullptr;
        const auto found = current->find(key);
        if (found == current->end()) return nullptr;
        current = &*found;
    }
    return current;
}

std::string text(const nlohmann::json* value) {
    return value && value->is_string() ? value->get_ref<const std::string&>() : std::string();
}

std::optional<std::string> text_if(const nlohmann::json* value) {
    if (value && value->is_string()) return value->get_ref<const std::string&>();
    return std::nullopt;
}

std::uint64_t count(const nlohmann::json* value) {
    if (!value) return 0;
    // Unsigned comes first because the library's integer test accepts unsigned numbers too;
    // 9223372036854775808 read as signed would turn negative and count as 0.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        const auto signed_value = value->get<std::int64_t>();
        return signed_value > 0 ? static_cast<std::uint64_t>(signed_value) : 0;
    }
    // Fractional numbers and strings end here: 3.0 and "3" both count as 0.
    return 0;
}

bool flag(const nlohmann::json* value) { return value && value->is_boolean() && value->get<bool>(); }

nlohmann::json value(const nlohmann::json* value) { return value ? *value : nlohmann::json(); }

std::optional<double> number(const nlohmann::json* value) {
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// Negative codes count as nonzero; a floating-point 1.0 does not, as it is no integer.
bool nonzero_integer(const nlohmann::json* value) {
    if (!value) return false;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>() != 0;
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    return false;
}

std::string compact(const nlohmann::json& value) {
    std::string out;
    // A failed write gives an empty string, not the part already written.
    if (!write_json(value, out)) return {};
    return out;
}

Usage usage(const nlohmann::json& value, const UsageKeys& keys) {
    Usage counts;
    if (!value.is_object()) return counts;
    counts.input_tokens = count(at(value, {keys.input}));
    counts.output_tokens = count(at(value, {keys.output}));
    counts.cache_read_input_tokens = count(at(value, {keys.cache_read}));
    counts.cache_creation_input_tokens = count(at(value, {keys.cache_creation}));
    counts.reasoning_output_tokens = count(at(value, {keys.reasoning}));
    return counts;
}

std::string joined_texts(const nlohmann::json& content) {
    std::string joined;
    bool first = true;
    for (const auto& element : content) {
        const auto* piece = at(element, {"text"});
        if (!piece || !piece->is_string()) continue;
        // A flag and not a test for empty text, so that an empty first piece keeps its separator:
        // "" and "a" give a newline followed by "a".
        if (!first) joined += '\n';
        joined += piece->get_ref<const std::string&>();
        first = false;
    }
    return joined;
}

StopReason stop_reason(const nlohmann::json* value) {
    // No reason given is taken as a normal end, whereas an unknown word below becomes
    // `StopReason::stop`.
    if (!value || !value->is_string()) return StopReason::end_turn;
    const auto& word = value->get_ref<const std::string&>();
    if (word == "end_turn") return StopReason::end_turn;
    if (word == "max_tokens") return StopReason::max_tokens;
    if (word == "tool_use") return StopReason::tool_use;
    return StopReason::stop;
}

}  // namespace quon::vendor_json
