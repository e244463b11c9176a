/*
 * Lists the settings that snap mode changes and reads the JSON that one run of the tool prints.
 * verdict, failure and restoreValue each parse the text on their own and share no state. Parsing
 * never throws: malformed output becomes a discarded value, which is not an object and so leads to
 * "?", a problem text or the fallback.
 */
#include "VornCore/layout/SnapPlan.h"

#include <array>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

namespace vorn::SnapPlan {

namespace {

constexpr std::array<Item, 3> kItems{{
    {"system.windows.animations", "false", "true"},
    {"system.windows.resize-time", "0.001", "0.2"},
    {"system.dock.minimize-effect", "scale", "genie"},
}};

std::optional<std::string> numberText(const nlohmann::json& v) {
    // Integers are written directly, without a detour through double that could round large ones.
    if (v.is_number_integer()) return v.dump();
    // Below 9.0e15 a double holds whole numbers exactly and the cast to long long cannot overflow;
    // larger ones and fractions are left to dump.
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // A whole number is written without a fraction, as 1 rather than 1.0.
    if (d == std::trunc(d) && std::abs(d) < 9.0e15) return std::to_string(static_cast<long long>(d));
    return v.dump();
}

// Follows "value" members iteratively, so a deeply wrapped value cannot exhaust the stack.
std::optional<std::string> textOf(const nlohmann::json* v) {
    // {"value": {"value": true}} takes two steps and gives "true". Null, an array or an object
    // without "value" ends the walk with nothing.
    while (v) {
        if (v->is_string()) {
            const auto& s = v->get_ref<const std::string&>();
            if (s.empty()) return std::nullopt;
            return s;
        }
        if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
        if (v->is_number()) return numberText(*v);
        if (!v->is_object()) return std::nullopt;
        const auto it = v->find("value");
        v = it == v->end() ? nullptr : &*it;
    }
    return std::nullopt;
}

// The pointer refers into `doc`, so it may be used only while the parsed document lives.
const std::string* member(const nlohmann::json& doc, const char* key) {
    if (!doc.is_object()) return nullptr;
    const auto it = doc.find(key);
    return it != doc.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::span<const Item> items() { return kItems; }

std::string verdict(std::string_view runJSON) {
    const auto doc = nlohmann::json::parse(runJSON, nullptr, false);
    const std::string* v = member(doc, "verdict");
    return v ? *v : "?";
}

std::optional<std::string> failure(std::string_view runJSON, std::string_view toolProblem) {
    const auto doc = nlohmann::json::parse(runJSON, nullptr, false);
    if (const std::string* v = member(doc, "verdict")) {
        // A verdict outranks `toolProblem`: any text other than these two counts as success, even
        // when the tool also reported a problem.
        if (*v != "refused" && *v != "mismatched") return std::nullopt;
        const std::string* why = member(doc, "why");
        // "refused" with a why of "locked" gives "kesp refused (locked)"; an empty why adds no
        // brackets.
        return "kesp " + *v + (why && !why->empty() ? " (" + *why + ")" : "");
    }
    if (!toolProblem.empty()) return std::string(toolProblem);
    if (doc.is_discarded() || !doc.is_object()) return runJSON.empty() ? "kesp answered nothing" : "kesp's answer is not JSON";
    return "kesp's answer holds no verdict";
}

std::string restoreValue(std::string_view runJSON, std::string_view fallback) {
    const auto doc = nlohmann::json::parse(runJSON, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::string(fallback);
    const auto before = doc.find("before");
    if (before == doc.end()) return std::string(fallback);
    // An empty string counts as no value, so it too yields the fallback.
    return textOf(&*before).value_or(std::string(fallback));
}

}  // namespace vorn::SnapPlan
