/*
 * Derives the words the board shows for an agent from its session record, its declaration and the
 * background scan. state picks the base word, stateText refines it for display, and renderKey
 * gathers the displayed facts into one string that can be compared between refreshes.
 */
#include "VornCore/bridge/BridgeAgent.h"

#include <fmt/format.h>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

std::string timeKey(const std::optional<Date>& at) {
    // An absent time becomes an empty string, so it differs from any real one in the key.
    return at ? std::to_string(IsoDate::milliseconds(*at)) : std::string();
}

std::string tasksKey(const std::vector<BackgroundTask::Task>& tasks) {
    std::string out;
    for (const auto& t : tasks) out += fmt::format("{}:{}:{};", t.pid, BackgroundTask::word(t.kind), t.label);
    return out;
}

}  // namespace

std::string BridgeAgent::label() const {
    return name.empty() ? AgentRecord::projectName(record.cwd) : UnicodeText::upper(name);
}

std::optional<std::string> BridgeAgent::declaredState() const {
    if (!declared) return std::nullopt;
    switch (declared->state) {
        case AgentDeclaration::State::ready: return "READY";
        case AgentDeclaration::State::handoff: return "HANDED OFF";
        case AgentDeclaration::State::next: return "NEXT";
        case AgentDeclaration::State::blocked: return "BLOCKED";
        case AgentDeclaration::State::done: return "DONE";
    }
    return std::nullopt;
}

std::string BridgeAgent::state() const {
    const std::string& status = record.status;
    // The live status outranks the declaration: a busy agent is WORKING even if it declared done,
    // and the declared word counts only once it is idle or its shell has no work left.
    if (status == "busy") return "WORKING";
    if (status == "waiting") return "BLOCKED";
    // A shell agent counts as busy with a task until the scan has seen it without work.
    if (status == "idle" || (status == "shell" && bg && bg->known && bg->work.empty()))
        return declaredState().value_or("IDLE");
    if (status == "shell") return "BG TASK";
    return UnicodeText::upper(status);
}

std::string BridgeAgent::stateText() const {
    const std::string s = state();
    if (s == "BG TASK" && bg && !bg->work.empty()) return "BG TASK \u00D7" + std::to_string(bg->work.size());
    // The declaration's fuller label is used only when its word is the one state chose, so a stale
    // declaration does not show on a working agent.
    if (declared && declaredState() == s) return declared->label();
    if (s == "IDLE") return "UNDECLARED";
    return s;
}

std::string BridgeAgent::uptime(Date now) const {
    if (!record.startedAt) return "\u2014";
    // Minutes are rounded down. 65 gives "1H05", 2879 gives "47H59" and from 2880, two full days,
    // only days are shown.
    const long long m = std::chrono::duration_cast<std::chrono::seconds>(now - *record.startedAt).count() / 60;
    if (m >= 2880) return std::to_string(m / 1440) + "D";
    if (m < 60) return std::to_string(m) + "M";
    return fmt::format("{}H{:02}", m / 60, m % 60);
}

std::string BridgeAgent::renderKey(Date now) const {
    // Memory enters in steps of 16 MB, so a drift from 100 to 111 MB leaves the key alone and 112
    // changes it. A newly displayed fact must be added here, or its changes go unnoticed by a
    // comparison of keys.
    std::string key = fmt::format("{}|{}|{}|{}|{}|{}|", record.pid, label(), stateText(), crew.value_or(""),
                                  holderID.value_or(""), rssMB / 16);
    if (ctx) key += fmt::format("{}/{}/{}", ctx->used, ctx->window, ctx->known);
    key += "|" + title.value_or("") + "|";
    if (pending) key += timeKey(pending->at) + "/" + pending->tag + "/" + pending->text;
    key += "|" + uptime(now) + "|";
    if (bg) key += "w:" + tasksKey(bg->work) + "l:" + tasksKey(bg->listen) + (bg->known ? "k" : "u");
    key += "|";
    if (declared) key += declared->label() + "|" + declared->next.value_or("") + "|" + declared->summary.value_or("");
    return key;
}

}  // namespace vorn
