// Resolving an arrange plan's selectors against the live windows.
#include <algorithm>

#include "VornCore/layout/ArrangePlan.h"
#include "VornCore/layout/ArrangeSelector.h"
#include "VornCore/layout/TitlePattern.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// Returns the first window in list order that is free and satisfies `pred`. The taken test runs
// first, so a window already placed never costs a title search.
template <class Pred>
std::optional<WindowID> firstFree(const std::vector<ArrangeWindow>& windows, const std::set<WindowID>& taken,
                                  Pred pred) {
    for (const ArrangeWindow& w : windows) {
        if (!taken.contains(w.id) && pred(w)) return w.id;
    }
    return std::nullopt;
}

std::optional<WindowID> matchTitle(std::string_view expression, const std::vector<ArrangeWindow>& windows,
                                   const std::set<WindowID>& taken, TitlePattern::Budget& budget) {
    // parse refuses expressions that do not compile, but match can be called with any selector, so
    // a failure here simply means no window.
    const auto pattern = TitlePattern::compile(expression);
    if (!pattern) return std::nullopt;
    // A search that runs out of time ends the whole selector: one slow pattern costs one time limit,
    // not one per window.
    bool gaveUp = false;
    // The flag outlives each call of the lambda: once a search times out, the remaining windows
    // are turned down without searching. Windows without a title are skipped and leave the flag as
    // it was.
    return firstFree(windows, taken, [&](const ArrangeWindow& w) {
        if (gaveUp || !w.title) return false;
        const auto outcome = pattern->find(*w.title, &budget);
        gaveUp = outcome == TitlePattern::Outcome::timedOut;
        return outcome == TitlePattern::Outcome::found;
    });
}

std::optional<WindowID> matchApp(std::string_view selector, const std::vector<ArrangeWindow>& windows,
                                 const std::set<WindowID>& taken) {
    std::string name = UnicodeText::lower(selector);
    // The video tile was once listed under this name.
    if (name == "dovar\u00B7tv") name = "vorn\u00B7tv";
    // The names are lowered once up front because both passes below read them; apps[i] belongs to
    // windows[i].
    std::vector<std::string> apps;
    apps.reserve(windows.size());
    for (const ArrangeWindow& w : windows) apps.push_back(UnicodeText::lower(w.app));
    // The exact pass covers all windows before any prefix counts. With windows "Codex" and "Code"
    // in that order, "code" picks the second, while "cod" picks the first.
    for (const bool exact : {true, false}) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (taken.contains(windows[i].id)) continue;
            if (exact ? apps[i] == name : apps[i].starts_with(name)) return windows[i].id;
        }
    }
    return std::nullopt;
}

std::optional<WindowID> matchSelector(std::string_view selector, const std::vector<ArrangeWindow>& windows,
                                      const std::set<WindowID>& taken, TitlePattern::Budget& budget) {
    // The forms are tried from the strictest to the loosest, and a form that applies is final:
    // "42" is looked up only as a window number, even if an application's name starts with 42.
    // Text that fits no form, such as "title:/abc" without its closing slash, is matched as an
    // application name.
    if (const auto number = ArrangeSelector::windowNumber(selector)) {
        return firstFree(windows, taken, [&](const ArrangeWindow& w) { return w.id == *number; });
    }
    if (selector.starts_with(ArrangeSelector::bundlePrefix)) {
        const std::string_view bundle = selector.substr(ArrangeSelector::bundlePrefix.size());
        // A window without a bundle identifier never matches, and the comparison respects case,
        // unlike application names.
        return firstFree(windows, taken, [&](const ArrangeWindow& w) { return w.bundle && *w.bundle == bundle; });
    }
    if (const auto expression = ArrangeSelector::titleExpression(selector)) {
        return matchTitle(*expression, windows, taken, budget);
    }
    return matchApp(selector, windows, taken);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PlanError& error) { return out << error.description; }

std::set<WindowID> ArrangePlan::Resolved::named() const {
    std::set<WindowID> out;
    for (const auto* list : {&centre, &left, &right, &floats}) out.insert(list->begin(), list->end());
    for (const auto& [id, ws] : park) out.insert(id);
    return out;
}

std::optional<WindowID> ArrangePlan::match(std::string_view selector, const std::vector<ArrangeWindow>& windows,
                                           const std::set<WindowID>& taken) {
    // Each call starts with a full budget, whereas resolve spreads a single one over all its
    // selectors.
    TitlePattern::Budget budget{patternBudget};
    return matchSelector(selector, windows, taken, budget);
}

ArrangePlan::Resolved ArrangePlan::resolve(const std::vector<ArrangeWindow>& windows) const {
    Resolved out;
    std::set<WindowID> taken;
    TitlePattern::Budget budget{patternBudget};
    // Places one selector and marks its window as taken before the next is tried. This keeps each
    // window in one place and lets a repeated selector move on: "Terminal" listed twice takes two
    // windows of that application, and a third mention with no window left goes to `unmatched`.
    const auto place = [&](const std::string& selector) -> std::optional<WindowID> {
        const auto id = matchSelector(selector, windows, taken, budget);
        if (id) {
            taken.insert(*id);
        } else {
            out.unmatched.push_back(selector);
        }
        return id;
    };
    // Earlier lists have first pick. A window that selectors in both `right` and `left` could name
    // goes to the right, and the left selector gets the next match or none.
    const std::pair<const std::vector<std::string>*, std::vector<WindowID>*> lists[] = {
        {&centre, &out.centre}, {&right, &out.right}, {&left, &out.left}, {&floats, &out.floats}};
    for (const auto& [selectors, into] : lists) {
        for (const std::string& s : *selectors) {
            if (const auto id = place(s)) into->push_back(*id);
        }
    }
    // std::map keeps the park selectors in ascending order.
    for (const auto& [selector, ws] : park) {
        // `taken` already holds the windows from the lists, so parking cannot move a window the
        // plan has placed, nor can two park selectors write the same entry.
        if (const auto id = place(selector)) out.park[*id] = ws;
    }
    return out;
}

}  // namespace vorn
