/*
 * Reads fields from parsed JSON without throwing on a missing key or an unexpected kind. The typed
 * pickers all go through the plain member lookup and then test the kind. Those that return
 * pointers point into the caller's document, so the document must outlive them and stay unchanged.
 */
#include "VornCore/transcripts/Json.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace vorn::JsonPick {

// A member that is present but JSON null is still returned here; the typed pickers turn it into
// absent.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* string(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

const Json* object(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && v->is_object() ? v : nullptr;
}

// An empty array passes, so callers must check for elements before taking the first.
bool isObjectList(const Json& value) {
    if (!value.is_array()) return false;
    for (const auto& e : value)
        if (!e.is_object()) return false;
    return true;
}

const Json* objectList(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v && isObjectList(*v) ? v : nullptr;
}

std::optional<bool> boolean(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> integral(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The upper bound is excluded because it is 2^63, one more than the largest signed value.
        // 3.0 gives 3, while 3.5 gives nothing.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<std::int64_t> integral(const Json& object, std::string_view key) {
    const Json* v = member(object, key);
    return v ? integral(*v) : std::nullopt;
}

std::optional<Json> parseObject(std::string_view text) {
    // The last argument turns exceptions off: malformed text comes back as a discarded value.
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace vorn::JsonPick
