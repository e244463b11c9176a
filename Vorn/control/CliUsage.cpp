// The `ai` verb (the AI usage meters, or a new collection) and the `minimums` verb (the minimum
// window sizes the tiler learned per application, and forgetting them by hand).
#include "Vorn/control/ServiceVerbs.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Vorn/windows/DeskSizes.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/control/ServiceReports.h"

namespace vorn::ServiceVerbs {

namespace {

// A learned size's side as a whole number; a side no number can hold counts as 0.
int64_t whole(double side) { return std::isfinite(side) && std::fabs(side) < 1e15 ? int64_t(side) : 0; }

// Fewer than this many seconds after a wake the learned sizes are still settling.
constexpr double kSettlingAfterWake = 90;

}  // namespace

// With `refresh` the reply is a fixed text and holds no figures; they are read by a later plain
// `ai`. Only the first word is looked at, and one other than `refresh` gets the usage line.
CommandResult cliAI(AIUsageService* usage, const std::vector<std::string>& words) {
    if (!words.empty()) {
        if (words[0] != "refresh") return CommandResult::refusal(ReplyCode::usage, "usage: ai [refresh]");
        if (usage) usage->refresh();
        return CommandResult::success("refreshing");
    }
    // The null test must stand first, as it guards the snapshot call. A service whose snapshot has
    // no statuses yet is answered like a missing one.
    if (!usage || usage->snapshot().statuses.empty())
        return CommandResult::refusal(ReplyCode::notFound, "first scan has not completed yet \u2014 try again shortly");
    // Wall-clock time in seconds since the epoch, with its fraction kept.
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return CommandResult::success(ServiceReports::aiReport(usage->snapshot(), now));
}

// Lists, or forgets, the minimum sizes in learnedMin. Both clearing forms change the map first,
// then save and ask for a new layout, so the later steps find the entries already gone.
CommandResult cliMinimums(DeskCore& wm, const std::vector<std::string>& words) {
    using json = nlohmann::json;
    const std::string sub = words.empty() ? "list" : words[0];
    if (sub == "list") {
        json rows = json::array();
        for (const auto& row : wm.sizes->minimumsTable()) {
            json out = {{"bundle", row.bundle}, {"min_width", row.minWidth}, {"min_height", row.minHeight}};
            // The observed sizes and the contradiction mark are optional; their keys are left out
            // when there is no value.
            if (row.seenSmallestWidth) out["seen_smallest_width"] = *row.seenSmallestWidth;
            if (row.seenSmallestHeight) out["seen_smallest_height"] = *row.seenSmallestHeight;
            if (row.contradicted) out["contradicted"] = *row.contradicted;
            rows.push_back(out);
        }
        // The flag warns that the figures may still change. With a wake at 1000, a request at 1050
        // is settling, and one at 1090 is not, as the limit itself is outside.
        return CommandResult::success({{"minimums", rows}, {"settling", wm.loop().now() - wm.wokeAt < kSettlingAfterWake}});
    }
    if (sub == "clear") {
        if (words.size() < 2) return CommandResult::refusal(ReplyCode::notFound, "usage: vorn minimums clear <bundle-id>");
        const std::string& bundle = words[1];
        auto found = wm.sizes->learnedMin.find(bundle);
        if (found == wm.sizes->learnedMin.end()) return CommandResult::refusal(ReplyCode::notFound, "no learned minimum for " + bundle);
        // Both sides are copied before the erase, which makes `found` invalid; the log line and
        // the reply need them afterwards. `bundle` refers to the caller's words and not to the
        // map's key, so it outlives the entry.
        const int64_t width = whole(found->second.width), height = whole(found->second.height);
        wm.sizes->learnedMin.erase(found);
        wm.persist();
        wm.consoleWindows->refreshAllLists();
        wm.scheduleLayout();
        Log::info(fmt::format("learned minimum for {} cleared by hand ({}\u00d7{})", bundle, width, height));
        return CommandResult::success(
            {{"cleared", bundle}, {"was", {width, height}}, {"remaining", wm.sizes->learnedMin.size()}});
    }
    if (sub == "clear-all") {
        // The count has to be taken before the clear. An already empty map is no error and answers
        // 0.
        const size_t count = wm.sizes->learnedMin.size();
        wm.sizes->learnedMin.clear();
        wm.persist();
        wm.scheduleLayout();
        Log::info(fmt::format("all {} learned minimums cleared by hand", count));
        return CommandResult::success({{"cleared_all", count}});
    }
    // Reached by any first word other than the three handled above.
    return CommandResult::refusal(ReplyCode::notFound, "usage: vorn minimums [list|clear <bundle-id>|clear-all]");
}

}  // namespace vorn::ServiceVerbs
