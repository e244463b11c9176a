/*
 * Lets answer readers walk untrusted JSON without exceptions: each step tests the type before it
 * reads, and a mismatch comes back as null, nullopt, false or 0. The pointers lead into the
 * caller's document, which must outlive them.
 */
#pragma once
// Field readers shared by the Cloudflare answer readers: a member of an object when it has the
// expected type, else nothing.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vorn::Cloudflare::field {

// A key holding JSON null counts as found and gives a pointer to that null; the typed readers
// below then reject it.
inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

inline const nlohmann::json* object(const nlohmann::json& parent, const char* key) {
    const auto* value = member(parent, key);
    return value && value->is_object() ? value : nullptr;
}

// An empty array passes, so callers must still test for it before using front().
inline bool arrayOfObjects(const nlohmann::json& value) {
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

// A JSON number with an integral value that fits 64 bits.
inline std::optional<int64_t> whole(const nlohmann::json& value) {
    // This test must come first: is_number_integer() is also true for unsigned values, and reading
    // one above INT64_MAX as int64_t would wrap.
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(n);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 3.0 gives 3 and 3.5 gives nothing. The bound stays just below 2^63, where the cast would
        // be undefined.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return int64_t(d);
    }
    return std::nullopt;
}

// Missing, mistyped and out-of-range values all read as 0, so a caller cannot tell them from a
// real zero.
inline int64_t whole(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value ? whole(*value).value_or(0) : 0;
}

}  // namespace vorn::Cloudflare::field
