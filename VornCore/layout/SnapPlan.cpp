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
    if (v.is_number_integer()) return v.dump();
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // A whole number is written without a fraction, as 1 rather than 1.0.
    if (d == std::trunc(d) && std::abs(d) < 9.0e15) return std::to_string(static_cast<long long>(d));
    return v.dump();
}

// Follows "value" members iteratively, so a deeply wrapped value cannot exhaust the stack.
std::optional<std::string> textOf(const nlohmann::json* v) {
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

}  // namespace

std::span<const Item> items() { return kItems; }

std::string restoreValue(std::string_view runJSON, std::string_view fallback) {
    const auto doc = nlohmann::json::parse(runJSON, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::string(fallback);
    const auto before = doc.find("before");
    if (before == doc.end()) return std::string(fallback);
    return textOf(&*before).value_or(std::string(fallback));
}

}  // namespace vorn::SnapPlan
