/*
 * Reads the JSON answers of kesp: plan turns a find into the next action, and summary turns a run
 * into one line of text. Parsing does not throw on malformed text, and the lookup helpers give
 * null for a missing or wrongly typed field, so bad input ends in the fallback results. plan acts
 * on a single record only if the answer marks its match as unique; otherwise it offers a list. The
 * describe callback is called only for a setting whose values may be offered.
 */
#include "VornCore/ask/KespPlan.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "VornCore/text/UnicodeText.h"

namespace vorn {

using Json = nlohmann::json;

namespace {

// The pointer leads into the given object and is valid only while that object lives. A value that
// is no object gives null, so lookups can be chained.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const std::string* stringAt(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// With exceptions off, malformed text gives a discarded value. It is neither object nor array, so
// the checks of the callers turn it away.
Json parsed(std::string_view bytes) { return Json::parse(bytes.begin(), bytes.end(), nullptr, false); }

// Whole values lose their fraction, so 21.0 gives "21". For 21.37 the shortest form gives "21.37",
// the other one "21.4".
std::string wholeOrDecimal(double value, bool shortest) {
    if (std::isfinite(value) && value == std::floor(value)) {
        // The bound lies just under the largest long long, about 9.22e18, because casting a larger
        // double would be undefined.
        if (std::fabs(value) < 9.2e18) return std::to_string(static_cast<long long>(value));
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    if (!shortest) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    return Json(value).dump();
}

// Strings whole, numbers in their usual decimal form, anything else as compact JSON.
std::string plainText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) return wholeOrDecimal(value.get<double>(), true);
    // Invalid UTF-8 is replaced, as the default handler would throw on it.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Whole numbers as integers, others with one decimal; booleans and the rest as plain text.
std::string numberText(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) return wholeOrDecimal(value.get<double>(), false);
    return plainText(value);
}

}  // namespace

KespPlan::Row KespPlan::Row::from(const Json& result) {
    Row row;
    if (auto s = stringAt(result, "id")) row.id = *s;
    // The label falls back to the id, and with neither it stays "?".
    if (auto s = stringAt(result, "label")) row.label = *s;
    else if (auto id = stringAt(result, "id")) row.label = *id;
    if (auto s = stringAt(result, "kind")) row.kind = *s;
    if (auto s = stringAt(result, "authority")) row.authority = *s;
    if (auto s = stringAt(result, "latency")) row.latency = *s;
    // Only a real boolean changes the default of true, so a record that does not state this counts
    // as irreversible and plan will not run it at once.
    if (const Json* v = member(result, "irreversible"); v && v->is_boolean()) row.irreversible = v->get<bool>();
    if (const Json* args = member(result, "args"); args && args->is_object())
        for (auto it = args->begin(); it != args->end(); ++it) row.args.push_back(plainText(it.value()));
    return row;
}

std::optional<std::vector<Json>> KespPlan::parseParams(const Json* value) {
    if (!value) return std::nullopt;
    Json list = *value;
    // A string is read as JSON text, and the result must pass the same checks as a direct list.
    if (value->is_string()) list = parsed(value->get_ref<const std::string&>());
    if (!list.is_array()) return std::nullopt;
    std::vector<Json> out;
    for (const auto& p : list) {
        // One element that is no object rejects the whole list. An empty list is still a result,
        // not none.
        if (!p.is_object()) return std::nullopt;
        out.push_back(p);
    }
    return out;
}

KespPlan KespPlan::plan(std::string_view findJSON, const Describe& describe) {
    const Json answer = parsed(findJSON);
    const std::string* verdict = stringAt(answer, "verdict");
    const Json* results = member(answer, "results");
    if (!verdict || *verdict != "FOUND" || !results || !results->is_array() || results->empty()) return none();
    std::vector<Row> rows;
    for (const auto& r : *results) {
        // Checked for every result, also those past the fourth that are not kept, so one malformed
        // entry gives none.
        if (!r.is_object()) return none();
        if (rows.size() < 4) rows.push_back(Row::from(r));
    }
    const Row& candidate = rows.front();
    const Json* match = member(answer, "match");
    const Json* unique = match ? member(*match, "unique") : nullptr;
    // A missing or non-boolean "unique" counts as not unique and leads to the pick list.
    if (unique && unique->is_boolean() && unique->get<bool>()) {
        const bool runnableKind =
            candidate.kind == "system.state" || candidate.kind == "system.pane" || candidate.kind == "application.launch";
        // To run at once, a record must be marked reversible and either carry argument values or
        // be of a kind listed above. This comes before the authority test, so authority only
        // matters for records that did not pass here.
        if (!candidate.irreversible && (!candidate.args.empty() || runnableKind)) return {Case::runNow, {candidate}, {}};
        if (candidate.authority == "human-required") return {Case::settings, {candidate}, {}};
        if (candidate.kind == "system.setting") {
            // The callback may be unset or give nothing; the plan is then a pick list with this
            // record in it.
            std::optional<Json> described = describe ? describe(candidate.id) : std::nullopt;
            if (described && described->is_object()) {
                auto params = parseParams(member(*described, "x_params"));
                // One choice can fill only one parameter, so a setting with none or several is not
                // offered this way.
                if (params && params->size() == 1) {
                    const Json* values = member(params->front(), "enum");
                    if (values && values->is_array() && values->size() >= 2 && values->size() <= 4) {
                        std::vector<std::string> choices;
                        for (const auto& v : *values)
                            if (v.is_string()) choices.push_back(v.get<std::string>());
                        // Values that are not strings were skipped, so unequal sizes reveal them:
                        // two strings and a number give 2 against 3, and the setting goes to the
                        // pick list instead of being offered in part.
                        if (choices.size() == values->size()) return {Case::choose, {candidate}, choices};
                    }
                }
            }
        }
    }
    // The last stop also for a unique match that could not be run, sent to Settings or offered as
    // choices; its list then holds what the results gave, at most three rows.
    if (rows.size() > 3) rows.resize(3);
    return {Case::pick, rows, {}};
}

// Reads only the second record inside "match"; the verdict and the uniqueness are not looked at.
std::optional<KespPlan::Row> KespPlan::also(std::string_view findJSON) {
    const Json answer = parsed(findJSON);
    const Json* match = member(answer, "match");
    const Json* also = match ? member(*match, "also") : nullptr;
    if (!also || !also->is_object()) return std::nullopt;
    return Row::from(*also);
}

std::optional<std::string> KespPlan::fixCommand(std::string_view runJSON) {
    const Json answer = parsed(runJSON);
    if (auto s = stringAt(answer, "fix_command")) return *s;
    return std::nullopt;
}

std::string KespPlan::summary(std::string_view runJSON) {
    const Json answer = parsed(runJSON);
    if (!answer.is_object()) return "no answer from kesp";
    const std::string* v = stringAt(answer, "verdict");
    const std::string word = UnicodeText::lower(v ? *v : "?");
    const std::string* why = stringAt(answer, "why");
    // These two refusals have a full line of their own and return before any details are added.
    if (word == "refused" && why && *why == "human-required") return "\u2197 opened in Settings \u2014 finish there";
    if (word == "refused" && why && *why == "not-runnable") return "\u2298 kesp knows this but can't switch it yet \u2014 asked kesp";
    // A verdict without a sign below is shown as its lower-case word, and a missing one as "?".
    std::string verdict = word;
    if (word == "verified") verdict = "\u2713 verified";
    else if (word == "query") verdict = "\u2713";
    else if (word == "mismatched") verdict = "\u2260 mismatched";
    else if (word == "unverifiable") verdict = "? unverifiable";
    else if (word == "refused") verdict = "\u2298 refused";

    const Json* after = member(answer, "after");
    const Json* summary = after ? member(*after, "summary") : nullptr;
    if (summary && summary->is_object()) {
        std::string line = verdict;
        int taken = 0;
        // Entries come in ascending key order, and at most four are taken. With verdict VERIFIED,
        // a summary of "volume": 40 reads "✓ verified · volume 40".
        for (auto it = summary->begin(); it != summary->end() && taken < 4; ++it) {
            const Json& value = it.value();
            std::string entry;
            // A pair is read as text and amount: "display": ["level", 40.26] gives "display level
            // 40.3".
            if (value.is_array() && value.size() == 2) entry = it.key() + " " + plainText(value[0]) + " " + numberText(value[1]);
            else if (value.is_number() || value.is_boolean()) entry = it.key() + " " + numberText(value);
            else if (value.is_string()) entry = it.key() + " " + value.get<std::string>();
            else continue;
            line += " \u00B7 " + entry;
            ++taken;
        }
        return line;
    }
    // The reason is shown only when there is no summary object; an empty summary gives the verdict
    // alone.
    if (why && !why->empty()) return verdict + " \u00B7 " + *why;
    return verdict;
}

}  // namespace vorn
