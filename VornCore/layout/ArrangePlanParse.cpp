// Reading an arrange plan's JSON text, refusing a bad plan with one exact text.
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "VornCore/layout/ArrangePlan.h"
#include "VornCore/layout/ArrangeSelector.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/TitlePattern.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

using nlohmann::json;

// A key outside this list makes parse refuse the whole plan, so a new plan field has to be added
// here as well as read below. Both spellings of centre are accepted and feed the same list.
constexpr std::string_view kPlanKeys[] = {"workspace", "layout", "shape", "centre", "center",
                                          "left",      "right",  "float", "park",   "persist"};

unexpected<PlanError> refuse(std::string text) { return unexpected(PlanError(std::move(text))); }

// An integer, or a number with no fraction; booleans are not numbers here.
std::optional<std::int64_t> wholeNumber(const json& v) {
    // The library counts unsigned values as integers too, so the range test has to come before the
    // signed read: 9223372036854775808 would otherwise turn negative.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return v.get<std::int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Below 9.0e15 every whole double is exact and fits the cast, since doubles hold all
        // integers up to 2^53, about 9.007e15. So 3.0 gives 3, while 3.5 gives nothing.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<int> workspaceNumber(const json& v) {
    // 3 and 3.0 both give 3; 0, 10, "3" and true give nothing, which the callers turn into a
    // refusal.
    const auto n = wholeNumber(v);
    if (!n || *n < 1 || *n > 9) return std::nullopt;
    return static_cast<int>(*n);
}

// A title selector whose expression the matcher would refuse is refused with the plan, so that the
// caller learns why rather than finding the selector unmatched.
std::optional<std::string> selectorRefusal(std::string_view where, std::string_view selector) {
    // Selectors of the other forms pass unchecked here; one that names no window only shows up
    // later as unmatched. The compiled pattern is used for its error alone and is compiled again
    // when the plan is resolved.
    const auto expression = ArrangeSelector::titleExpression(selector);
    if (!expression) return std::nullopt;
    const auto pattern = TitlePattern::compile(*expression);
    if (pattern) return std::nullopt;
    return fmt::format("{}: title {}", where, pattern.error());
}

// One selector list; a non-empty list replaces `into`.
std::optional<PlanError> readSelectors(const json& plan, std::string_view key, std::vector<std::string>& into) {
    const auto it = plan.find(std::string(key));
    if (it == plan.end()) return std::nullopt;
    if (!it->is_array()) return PlanError(fmt::format("{} must be a list of selectors", key));
    std::vector<std::string> selectors;
    for (const json& element : *it) {
        if (element.is_string()) {
            selectors.push_back(element.get<std::string>());
        } else if (const auto n = wholeNumber(element)) {
            // A number is kept as decimal text, so 42 and "42" end up as the same selector and
            // ArrangeSelector::windowNumber reads it back when matching.
            selectors.push_back(std::to_string(*n));
        } else {
            return PlanError(fmt::format("{}: selectors are strings or window ids", key));
        }
        // Checking right after the push means the first bad element in list order decides the
        // text. `into` is still untouched at this point.
        if (auto refusal = selectorRefusal(key, selectors.back())) return PlanError(std::move(*refusal));
    }
    // An empty list must leave `into` alone because "centre" and "center" share one target: a
    // filled "center" replaces what "centre" gave, an empty one keeps it.
    if (!selectors.empty()) into = std::move(selectors);
    return std::nullopt;
}

}  // namespace

Result<ArrangePlan, PlanError> ArrangePlan::parse(std::string_view text) {
    // With exceptions turned off by the last argument, malformed text comes back as a discarded
    // value, which the next line refuses together with arrays and bare values.
    const json plan = json::parse(text, nullptr, false);
    if (plan.is_discarded() || !plan.is_object()) return refuse("plan must be a JSON object");
    for (const auto& [key, value] : plan.items()) {
        if (std::find(std::begin(kPlanKeys), std::end(kPlanKeys), key) == std::end(kPlanKeys)) {
            return refuse(fmt::format("unknown plan key '{}'", key));
        }
    }

    ArrangePlan out;
    if (const auto it = plan.find("workspace"); it != plan.end()) {
        // A key that is present has to hold a valid value: `"workspace": null` is refused, not
        // treated as left out.
        out.workspace = workspaceNumber(*it);
        if (!out.workspace) return refuse("workspace must be 1\u20139");
    }
    if (const auto it = plan.find("layout"); it != plan.end()) {
        // A layout that is not a string becomes "", which matches no kind and so gets the same
        // refusal as an unknown name.
        const std::string kind = it->is_string() ? UnicodeText::lower(it->get<std::string>()) : std::string();
        if (kind == "dwindle") {
            out.layout = "dwindle";
        } else if (kind == "master-centre" || kind == "master-center" || kind == "mastercenter") {
            out.layout = "master-centre";
        } else {
            return refuse("layout must be \"master-centre\" or \"dwindle\"");
        }
    }
    if (const auto it = plan.find("shape"); it != plan.end()) {
        const auto shape = it->is_string() ? DeskShape::fromSpec(it->get<std::string>()) : std::nullopt;
        if (!shape) return refuse("shape: expected e.g. \"2 | 1 1 | 2\"");
        // The shape is stored as spec() writes it, so "2|1 1|2" is kept as "2 | 1 1 | 2" and equal
        // shapes compare equal as text.
        out.shape = shape->spec();
    }
    // The order matters twice: it decides which bad list is reported first, and it lets "center"
    // come after "centre" and win when both are filled.
    const std::pair<std::string_view, std::vector<std::string>*> lists[] = {
        {"centre", &out.centre}, {"center", &out.centre}, {"left", &out.left},
        {"right", &out.right},   {"float", &out.floats}};
    for (const auto& [key, into] : lists) {
        if (auto refusal = readSelectors(plan, key, *into)) return unexpected(std::move(*refusal));
    }
    if (const auto it = plan.find("park"); it != plan.end()) {
        if (!it->is_object()) return refuse("park must map selector \u2192 workspace");
        for (const auto& [selector, value] : it->items()) {
            // The workspace is checked before the selector's expression, so an entry with both
            // wrong reports the workspace.
            const auto ws = workspaceNumber(value);
            if (!ws) return refuse(fmt::format("park.{}: workspace must be 1\u20139", selector));
            if (auto refusal = selectorRefusal(fmt::format("park.{}", selector), selector)) {
                return refuse(std::move(*refusal));
            }
            out.park[selector] = *ws;
        }
    }
    if (const auto it = plan.find("persist"); it != plan.end()) {
        if (!it->is_boolean()) return refuse("persist must be true/false");
        out.persist = it->get<bool>();
    }
    return out;
}

}  // namespace vorn
