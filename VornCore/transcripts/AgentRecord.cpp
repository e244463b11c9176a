/*
 * Reads a session document into a record and derives the names, labels and paths that agent lists
 * need. The member transcriptPath hands the record's own folder and id to the static one, which
 * holds the check of the id. Nothing is kept between calls, so labels from numbered stay stable
 * only when the caller passes the earlier ones back as `fixed`.
 */
#include "VornCore/transcripts/AgentRecord.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {
namespace U = UnicodeText;

// Only pid and session id are required. Any other member that is missing or of the wrong type
// leaves its field at the default, such as "unknown" for the status.
std::optional<AgentRecord> AgentRecord::fromJson(const Json& json) {
    const Json* pidValue = JsonPick::member(json, "pid");
    auto pid = pidValue ? JsonPick::integral(*pidValue) : std::nullopt;
    const std::string* session = JsonPick::string(json, "sessionId");
    if (!pid || !session) return std::nullopt;
    AgentRecord r;
    r.pid = *pid;
    r.sessionId = *session;
    if (const std::string* v = JsonPick::string(json, "cwd")) r.cwd = *v;
    if (const std::string* v = JsonPick::string(json, "status")) r.status = *v;
    if (const std::string* v = JsonPick::string(json, "name")) r.name = *v;
    if (const Json* v = JsonPick::member(json, "startedAt"); v && v->is_number())
        r.startedAt = IsoDate::fromMilliseconds(v->get<double>());
    if (const std::string* v = JsonPick::string(json, "kind")) r.kind = *v;
    if (const std::string* v = JsonPick::string(json, "waitingFor")) r.waitingFor = *v;
    if (const std::string* v = JsonPick::string(json, "entrypoint")) r.entrypoint = *v;
    if (const std::string* v = JsonPick::string(json, "version")) r.version = *v;
    return r;
}

// Works on the last part of the path: "/w/desk/" gives "DESK", and "/w/desk.vell-12-x" gives "DESK
// · INTENT 12", where only the digits right behind the marker count. The root folder stays "/".
std::string AgentRecord::projectName(std::string_view cwd) {
    std::string_view component = cwd;
    while (component.size() > 1 && component.back() == '/') component.remove_suffix(1);
    if (component != "/") {
        std::size_t slash = component.rfind('/');
        if (slash != std::string_view::npos) component = component.substr(slash + 1);
    }
    static constexpr std::string_view marker = ".vell-";
    std::size_t at = component.find(marker);
    if (at == std::string_view::npos) return U::upper(component);
    std::string_view after = component.substr(at + marker.size());
    std::size_t i = 0, end = 0;
    while (i < after.size() && U::isNumeric(U::next(after, i))) end = i;
    return U::upper(component.substr(0, at)) + " \u00B7 INTENT " + std::string(after.substr(0, end));
}

// Agents with a fixed label keep it; the others are labeled per project, earliest start first.
// With "DESK" fixed for one agent, the next one of that project becomes "DESK·2".
std::map<std::int64_t, std::string> AgentRecord::numbered(const std::vector<Agent>& agents,
                                                          const std::map<std::int64_t, std::string>& fixed) {
    std::map<std::int64_t, std::string> result;
    for (const auto& a : agents)
        if (auto f = fixed.find(a.key); f != fixed.end()) result[a.key] = f->second;
    std::set<std::string> taken;
    // Only labels of agents in the list are taken, so the label of an agent that has gone can be
    // given out again.
    for (const auto& [key, label] : result) taken.insert(label);
    std::vector<std::string> projects;
    std::map<std::string, std::vector<const Agent*>> groups;
    for (const auto& a : agents) {
        if (result.count(a.key)) continue;
        auto& group = groups[a.project];
        if (group.empty()) projects.push_back(a.project);
        group.push_back(&a);
    }
    for (const auto& project : projects) {
        auto& group = groups[project];
        // Agents without a start time come after those with one, and the key settles ties, so the
        // order does not depend on the order of the input.
        std::stable_sort(group.begin(), group.end(), [](const Agent* a, const Agent* b) {
            if (a->started && b->started && *a->started != *b->started) return *a->started < *b->started;
            if (a->started.has_value() != b->started.has_value()) return a->started.has_value();
            return a->key < b->key;
        });
        for (const Agent* a : group) {
            if (result.count(a->key)) continue;  // the same key given twice keeps its first label
            std::string label = project;
            for (int n = 2; taken.count(label); ++n) label = project + "\u00B7" + std::to_string(n);
            result[a->key] = label;
            taken.insert(label);
        }
    }
    return result;
}

std::optional<std::string> AgentRecord::transcriptPath(std::string_view home, std::string_view cwd,
                                                       std::string_view sessionId) {
    if (sessionId.empty()) return std::nullopt;
    for (char c : sessionId)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
            return std::nullopt;
    return std::string(home) + "/.claude/projects/" + ContextGauge::projectSlug(cwd) + "/" + std::string(sessionId) +
           ".jsonl";
}

std::optional<std::string> AgentRecord::transcriptPath(std::string_view home) const {
    return transcriptPath(home, cwd, sessionId);
}

}  // namespace vorn
