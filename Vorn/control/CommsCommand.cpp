/*
 * Turns the words after `comms` into calls on the watcher and its queue, and packs the outcome
 * into a CommandResult. The first word picks the branch, and no words at all count as `list`.
 * Listing walks the queue into one JSON object; the other branches change the watcher or its queue
 * and answer with a short text. Words that fit no branch are refused with a usage line and change
 * nothing.
 */
#include "Vorn/control/CommsCommand.h"

#include <nlohmann/json.hpp>

#include "Vorn/comms/CommsWatcher.h"

namespace vorn::CommsCommand {

namespace {

using json = nlohmann::json;

json listing(const CommsWatcher& watcher) {
    // An explicit array keeps an empty queue as [] in the reply; a default-constructed json would
    // come out as null.
    json groups = json::array();
    for (const auto& [app, items] : watcher.queue.grouped()) {
        json rows = json::array();
        for (const auto& item : items) rows.push_back({{"title", item.title}, {"body", item.body}, {"stacked", item.stacked}});
        groups.push_back({{"app", app}, {"items", rows}});
    }
    json routes = json::object();
    for (const auto& [app, route] : watcher.queue.routes) routes[app] = std::string(rawValue(route));
    json known = json::array();
    for (const auto& app : watcher.queue.knownApps()) known.push_back(app);  // a set: sorted ascending
    json reply = {{"enabled", watcher.enabled()},
                  {"unread", watcher.queue.unread()},
                  {"groups", groups},
                  {"routes", routes},
                  {"known_apps", known}};
    // Switched on where the session bus's notifications cannot be watched: why, for the asker.
    if (!watcher.unwatched().empty()) reply["not_watched"] = watcher.unwatched();
    return reply;
}

}  // namespace

CommandResult run(CommsWatcher& watcher, const std::vector<std::string>& words) {
    const std::string sub = words.empty() ? "list" : words[0];
    if (sub == "list") return CommandResult::success(listing(watcher));
    if (sub == "on" || sub == "off") {
        watcher.setEnabled(sub == "on");
        return CommandResult::success("comms " + sub);
    }
    if (sub == "clear") {
        std::optional<std::string> app;
        if (words.size() > 1) app = words[1];
        // Without a second word `app` stays empty and the whole queue is cleared. The queue is
        // changed directly here, so onChange has to be called by hand afterwards.
        watcher.queue.clear(app);
        if (watcher.onChange) watcher.onChange();
        return CommandResult::success(app ? "cleared " + *app : "cleared all");
    }
    if (sub == "route") {
        std::optional<CommsRoute> route;
        // The count is checked before words[2] is read. A wrong count and an unknown route word
        // both leave `route` empty and end in the same refusal.
        if (words.size() == 3) route = commsRouteFromRaw(words[2]);
        if (!route) return CommandResult::refusal(ReplyCode::usage, "usage: vorn comms route <app> route|mute|pass");
        watcher.setRoute(*route, words[1]);
        return CommandResult::success(words[1] + " \u2192 " + std::string(rawValue(*route)));
    }
    return CommandResult::refusal(ReplyCode::usage, "usage: vorn comms [list|on|off|clear [app]|route <app> route|mute|pass]");
}

}  // namespace vorn::CommsCommand
