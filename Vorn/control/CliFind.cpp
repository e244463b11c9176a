// The `find` verb: the find panel's ranking as text, and with "--go" the best hit brought forward.
#include "Vorn/control/ServiceVerbs.h"

#include <nlohmann/json.hpp>

#include "Vorn/ring/DeskNavigation.h"
#include "VornCore/layout/WindowSearch.h"

namespace vorn::ServiceVerbs {

// Every word but --go, wherever it stands, joins the query with single spaces: `find mail --go
// inbox` ranks "mail inbox" and goes to the first hit.
CommandResult cliFind(DeskNavigation& navigation, const std::vector<std::string>& words) {
    bool go = false;
    std::string query;
    bool first = true;
    for (const auto& word : words) {
        if (word == "--go") {
            go = true;
            continue;
        }
        if (!first) query += ' ';
        query += word;
        first = false;
    }
    const auto hits = WindowSearch::rank(query, navigation.findCandidates());
    // An empty ranking is refused only with --go, which also keeps front() below from an empty
    // list. A plain find answers success with an empty array.
    if (go && hits.empty()) return CommandResult::refusal(ReplyCode::failed, "find: nothing matches \"" + query + "\"");
    if (go) navigation.goTo(hits.front().id, hits.front().tab);
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& hit : hits) {
        nlohmann::json row = {{"id", hit.id}, {"app", hit.app}, {"title", hit.title}, {"workspace", hit.workspace}};
        // Tabs count from 0 inside and from 1 in the reply; a hit without a tab gets no key.
        if (hit.tab) row["tab"] = *hit.tab + 1;
        rows.push_back(row);
    }
    return CommandResult::success(rows);
}

}  // namespace vorn::ServiceVerbs
