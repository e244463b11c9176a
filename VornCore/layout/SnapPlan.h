#pragma once
// The macOS settings that snap mode changes so that windows move and resize at once, each with its
// snap value and its macOS default, and the reading of a setting's value from before snap mode
// changed it.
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

}  // namespace vorn::SnapPlan
