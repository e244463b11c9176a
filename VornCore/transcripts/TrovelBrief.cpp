/*
 * Turns JSON text into a TrovelBrief, strict about its frame and lenient about the rest. Without a
 * top-level object, a "brief" object in it and a string "project" there is no result; after that,
 * a missing field falls back to a default and a list entry without its main field is passed over.
 * The helpers supply the fallbacks, so parse() need not test each level of nesting.
 */
#include "VornCore/transcripts/TrovelBrief.h"

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/Json.h"

namespace vorn {
namespace {

// A JSON number without a fractional part; a number with one, or anything else, counts as missing.
std::int64_t integer(const Json& object, const char* key) {
    const Json* v = JsonPick::member(object, key);
    if (!v) return 0;
    return JsonPick::integral(*v).value_or(0);
}

// The fallback is a static empty object, so the returned reference stays valid and lookups can be
// chained, as with "baseline" and then "sessions".
const Json& objectOrEmpty(const Json& object, const char* key) {
    static const Json empty = Json::object();
    const Json* v = JsonPick::object(object, key);
    return v ? *v : empty;
}

template <class Visit>
void eachObject(const Json& object, const char* key, Visit visit) {
    if (const Json* list = JsonPick::objectList(object, key))
        for (const auto& e : *list) visit(e);
}

}  // namespace

std::optional<TrovelBrief> TrovelBrief::parse(std::string_view output) {
    auto top = JsonPick::parseObject(output);
    if (!top) return std::nullopt;
    const Json* brief = JsonPick::object(*top, "brief");
    if (!brief) return std::nullopt;
    const std::string* project = JsonPick::string(*brief, "project");
    if (!project) return std::nullopt;
    TrovelBrief b;
    b.project = *project;
    const Json& diagnosis = objectOrEmpty(*brief, "diagnosis");
    if (const std::string* code = JsonPick::string(diagnosis, "code")) b.diagnosis = *code;
    if (const std::string* detail = JsonPick::string(diagnosis, "detail")) b.diagnosisDetail = *detail;
    b.sessions = integer(objectOrEmpty(*brief, "baseline"), "sessions");
    eachObject(*brief, "working_set", [&](const Json& e) {
        const std::string* path = JsonPick::string(e, "path");
        if (!path) return;
        // A file without a numeric coverage stays in the list at 0.0, while one without a path is
        // dropped.
        const Json* c = JsonPick::member(e, "coverage_pct");
        b.workingSet.push_back({*path, c && c->is_number() ? c->get<double>() : 0.0});
    });
    b.workingSetTotal = integer(*brief, "working_set_total");
    b.trapsTotal = integer(*brief, "traps_total");
    eachObject(*brief, "slow_commands", [&](const Json& e) {
        const std::string* command = JsonPick::string(e, "command");
        if (!command) return;
        b.slow.push_back({*command, integer(e, "median_duration_ms"), integer(e, "occurrences")});
    });
    eachObject(*brief, "caveats", [&](const Json& e) {
        const std::string* severity = JsonPick::string(e, "severity");
        const std::string* code = JsonPick::string(e, "code");
        // An entry needs the exact severity "warning" and a code; a missing detail becomes an
        // empty text.
        if (!severity || *severity != "warning" || !code) return;
        const std::string* detail = JsonPick::string(e, "detail");
        b.warnings.push_back({*code, detail ? *detail : ""});
    });
    return b;
}

}  // namespace vorn
