#pragma once
// Arrange plans: the JSON document of the control socket's `arrange` command, with which an agent lays
// out one workspace in a single request (which windows go to the centre, the side stacks, float or
// park elsewhere, the layout kind and desk shape). Parsing refuses a bad plan whole with one exact
// text; resolving matches the plan's window selectors against the live windows.
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/Result.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

// What the resolver knows of one live window.
struct ArrangeWindow {
    WindowID id = 0;
    std::string app;
    std::optional<std::string> bundle;
    std::optional<std::string> title;
    bool floating = false;
    bool operator==(const ArrangeWindow&) const = default;
};

// The refusal of a plan, carrying the exact text shown to the caller.
struct PlanError {
    explicit PlanError(std::string text) : description(std::move(text)) {}
    std::string description;
    bool operator==(const PlanError&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PlanError& error);

struct ArrangePlan {
    // A plan's selectors after matching: each window placed at most once.
    struct Resolved {
        std::vector<WindowID> centre;
        std::vector<WindowID> left;
        std::vector<WindowID> right;
        std::vector<WindowID> floats;
        std::map<WindowID, int> park;
        std::vector<std::string> unmatched;  // selectors that named no window, in the order tried

        // Every identifier placed anywhere.
        std::set<WindowID> named() const;
        bool operator==(const Resolved&) const = default;
    };

    std::optional<int> workspace;      // 1…9; none: the caller's current workspace
    std::optional<std::string> layout;  // "master-centre" or "dwindle"
    std::optional<std::string> shape;   // a desk shape's canonical text
    std::vector<std::string> centre;
    std::vector<std::string> left;
    std::vector<std::string> right;
    std::vector<std::string> floats;    // the plan's "float" list
    std::map<std::string, int> park;    // selector → workspace 1…9
    bool persist = false;

    bool operator==(const ArrangePlan&) const = default;

    static Result<ArrangePlan, PlanError> parse(std::string_view text);

    // Matching work all title patterns of one resolution may spend together, in the time-limit steps
    // of TitlePattern (each search is also capped on its own). Past it, title selectors are unmatched.
    static constexpr int patternBudget = 200;

    // Matches the selectors against `windows` (their order breaks ties): centre, then right, then
    // left, then float, then park by ascending selector.
    Resolved resolve(const std::vector<ArrangeWindow>& windows) const;

    // The first window not in `taken` that `selector` names: a window number; "bundle:" and an exact
    // bundle identifier; "title:/…/" and a case-insensitive regular expression found in the title;
    // otherwise an application name, equal or as a prefix, ignoring case.
    static std::optional<WindowID> match(std::string_view selector, const std::vector<ArrangeWindow>& windows,
                                         const std::set<WindowID>& taken);
};

}  // namespace vorn
