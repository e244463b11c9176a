/*
 * Turns members of a parsed JSON value into typed C++ values, or into an error text that names the
 * place that failed. Callers fetch a member with member or required, then pass it with its path,
 * such as "state.version", to one of the typed readers. Those test the type before converting, so
 * a wrong type comes back as an error rather than an exception. hasNonFinite serves the writing
 * side instead.
 */
#include "VornCore/desk/DeskJson.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace vorn::DeskJson {

using json = nlohmann::json;

// The pointer refers into `object`, so it is valid while that value lives unchanged. find on
// something other than an object yields end(), hence nullptr.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

Result<int64_t, Error> wholeNumber(const json& v, const std::string& what) {
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        auto n = v.get<uint64_t>();
        if (n <= uint64_t(std::numeric_limits<int64_t>::max())) return int64_t(n);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A float counts when it has no fraction: 3.0 gives 3, 3.5 is refused. The 9.0e18 bound
        // stays below 2^63 (about 9.22e18), so the cast cannot overflow.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e18) return int64_t(d);
    }
    return unexpected(what + " is not a whole number");
}

Result<uint32_t, Error> windowId(const json& v, const std::string& what) {
    auto n = wholeNumber(v, what);
    // Accepts 0 to 4294967295, so the narrowing cast below loses nothing.
    if (!n || *n < 0 || *n > int64_t(std::numeric_limits<uint32_t>::max()))
        return unexpected(what + " is not a window id");
    return uint32_t(*n);
}

Result<double, Error> number(const json& v, const std::string& what) {
    if (!v.is_number()) return unexpected(what + " is not a number");
    return v.get<double>();
}

Result<bool, Error> boolean(const json& v, const std::string& what) {
    if (!v.is_boolean()) return unexpected(what + " is not a boolean");
    return v.get<bool>();
}

Result<std::string, Error> text(const json& v, const std::string& what) {
    if (!v.is_string()) return unexpected(what + " is not text");
    return v.get<std::string>();
}

// One bad entry fails the whole map, and a null entry is an error here, not an absent one.
Result<std::map<std::string, double>, Error> numberMap(const json& v, const std::string& what) {
    if (!v.is_object()) return unexpected(what + " is not an object");
    std::map<std::string, double> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        auto n = number(it.value(), what + "." + it.key());
        if (!n) return unexpected(n.error());
        out[it.key()] = *n;
    }
    return out;
}

Result<const json*, Error> required(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) return unexpected(where + " is not an object");
    const json* m = member(object, key);
    if (!m) return unexpected(where + "." + key + " is missing");
    return m;
}

// Has to run before dump, which writes NaN and infinity as null without complaint.
bool hasNonFinite(const json& value) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& item : value)
            if (hasNonFinite(item)) return true;
    }
    return false;
}

}  // namespace vorn::DeskJson
