#pragma once
// The macOS settings that snap mode changes so that windows move and resize at once, each with its
// snap value and its macOS default, and the reading of a setting's value from before snap mode
// changed it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn::SnapPlan {

struct Item {
    std::string_view id;
    std::string_view snap;
    std::string_view macDefault;
    bool operator==(const Item&) const = default;
};

// The settings in the order they are applied.
std::span<const Item> items();

// The "before" value of one run of the desktop-reading tool's JSON output as text: a non-empty text
// as it is, a boolean as "true"/"false", a number in its shortest decimal form, an object through its
// "value" member (at any depth); `fallback` for anything else and for output that is not a JSON object.
std::string restoreValue(std::string_view runJSON, std::string_view fallback);

// The verdict of one run: the text under "verdict" of its JSON output; "?" when there is none.
std::string verdict(std::string_view runJSON);

// Why one run of the tool left its setting unchanged, or nothing when it changed it: a run that gave a
// verdict failed only when the verdict says so ("refused", "mismatched"; the tool's "why" added);
// otherwise the tool's own problem (it could not run, gave no answer, failed) or, when it ran, an
// answer that is no JSON object or holds no verdict.
std::optional<std::string> failure(std::string_view runJSON, std::string_view toolProblem);

}  // namespace vorn::SnapPlan
