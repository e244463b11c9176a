/*
 * Renders agents and their pipeline runs as a JSON array, one object per agent with its runs
 * nested as stages. Sorting works on pointers, so the caller's list stays untouched and no record
 * is copied for it.
 */
#include "VornCore/bridge/PipelineReport.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "VornCore/agenttile/ScreenMask.h"

namespace vorn::PipelineReport {
namespace {

// An explicit null keeps the key in the object, so every stage has the same fields.
Json dateOrNull(const std::optional<Date>& date) { return date ? Json(ScreenMask::isoSeconds(*date)) : Json(nullptr); }

}  // namespace

Json stage(const AgentPipeline::Run& run) {
    return Json{{"stage", std::string(rawValue(run.stage))},
                {"state", std::string(rawValue(run.state))},
                {"command", run.command},
                {"runs", run.runs},
                {"failures", run.failures},
                {"at", dateOrNull(run.at)},
                {"ended", dateOrNull(run.ended)},
                {"exit", run.exit ? Json(*run.exit) : Json(nullptr)}};
}

Json report(const std::vector<Agent>& agents) {
    std::vector<const Agent*> order;
    for (const Agent& a : agents) order.push_back(&a);
    std::stable_sort(order.begin(), order.end(), [](const Agent* a, const Agent* b) {
        // A missing start time counts as the earliest possible date, which the descending order
        // puts last.
        const Date ta = a->record.startedAt.value_or(Date::min());
        const Date tb = b->record.startedAt.value_or(Date::min());
        return ta > tb;
    });
    Json out = Json::array();
    for (const Agent* a : order) {
        // Created as an array because a default Json is null; an agent without runs thus reports
        // an empty list.
        Json stages = Json::array();
        for (const auto& run : a->runs) stages.push_back(stage(run));
        out.push_back(Json{{"v", 1},
                           {"pid", a->record.pid},
                           {"session", a->record.sessionId},
                           {"project", AgentRecord::projectName(a->record.cwd)},
                           {"cwd", a->record.cwd},
                           {"status", a->record.status},
                           {"stages", std::move(stages)}});
    }
    return out;
}

}  // namespace vorn::PipelineReport
