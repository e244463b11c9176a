#pragma once
// Ranking of windows and terminal tabs for a typed query (the find panel and the control socket's
// find command). Matching ignores case and diacritics; the words "tab" and "tabs" restrict the search
// to tabs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::WindowSearch {

struct Candidate {
    WindowID id = 0;        // the window, or for a tab the window that holds it
    std::string app;
    std::string title;      // the window's title, or the tab's label
    int workspace = 0;      // shown beside the entry; not used in ranking
    int recency = 0;        // lower is more recently used
    std::optional<int> tab; // the tab's index in its window; none for the window itself

    bool isTab() const { return tab.has_value(); }
    bool operator==(const Candidate&) const = default;
};

// The candidates matching `query`, best first.
std::vector<Candidate> rank(std::string_view query, const std::vector<Candidate>& candidates);

}  // namespace vorn::WindowSearch
