// The traffic queries and their readers, and the GraphQL envelope all GraphQL readers share.
#include "VornCore/cloudflare/CloudflareGraphQL.h"

#include "VornCore/cloudflare/CloudflareJson.h"
#include "VornCore/cloudflare/CloudflareQueryBody.h"

namespace vorn::Cloudflare {

using nlohmann::json;

namespace {

// The seven-row limit matches the start date readTimes computes: six days back plus today is seven
// dates, because date_geq includes the start. Ascending order lets accountTraffic append the days
// as they come, oldest first.
constexpr const char* textA =
    "query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){httpRequests1dGroups(limit:7,filter:{date_geq:$s},"
    "orderBy:[date_ASC]){dimensions{date} sum{requests bytes threats cachedRequests} uniq{uniques}}}}}";
// Asks for zoneTag beside the groups because one answer covers several zones and zoneTraffic needs
// the tag as its map key.
constexpr const char* textZ =
    "query($z:[String!],$s:Date!){viewer{zones(filter:{zoneTag_in:$z}){zoneTag httpRequests1dGroups(limit:7,filter:{"
    "date_geq:$s},orderBy:[date_ASC]){dimensions{date} sum{requests bytes threats cachedRequests} uniq{uniques}}}}}";
// $s is a Time here and a Date in the two daily queries, so the caller must pass a full date-time.
constexpr const char* textI =
    "query($a:String!,$s:Time!){viewer{accounts(filter:{accountTag:$a}){workersInvocationsAdaptive(limit:100,filter:{"
    "datetime_geq:$s}){dimensions{scriptName} sum{requests errors}}}}}";

// Static, so the references totals binds to it stay valid after the call returns.
const json& emptyObject() {
    static const json empty = json::object();
    return empty;
}

// A missing "sum" or "uniq" block is read as an empty object, so its counts become 0 and the group
// is still used. The values fill Totals by position, so their order must follow the order of its
// members.
Totals totals(const json& group) {
    const json* sum = field::object(group, "sum");
    const json* uniq = field::object(group, "uniq");
    const json& s = sum ? *sum : emptyObject();
    const json& u = uniq ? *uniq : emptyObject();
    return {field::whole(s, "requests"), field::whole(s, "bytes"), field::whole(s, "threats"),
            field::whole(s, "cachedRequests"), field::whole(u, "uniques")};
}

// parent[key] when it is an array of objects, else empty.
std::vector<json> objectsAt(const json& parent, const char* key) {
    // One element that is not an object rejects the whole list, not just that element. The result
    // holds copies and does not depend on parent staying alive.
    const json* list = field::member(parent, key);
    if (!list || !field::arrayOfObjects(*list)) return {};
    return std::vector<json>(list->begin(), list->end());
}

}  // namespace

// dump() throws when a string is not valid UTF-8, for example in an account id; the catch turns
// that into an empty body.
std::string queryBody(const char* query, json variables) {
    try {
        // Each inner pair starts with a string, which makes nlohmann::json build an object here
        // instead of an array of arrays.
        return json{{"query", query}, {"variables", std::move(variables)}}.dump();
    } catch (const json::exception&) {
        return "";
    }
}

// Reads the first account only, which fits queries that filter on a single accountTag. Without a
// viewer, as after an error, the result is empty, so readers can loop over it without testing the
// error first.
std::vector<json> accountGroups(const GraphQLAnswer& answer, const char* dataset) {
    if (!answer.viewer) return {};
    const json* accounts = field::member(*answer.viewer, "accounts");
    // empty() has to be tested before front(), which is undefined on an empty array.
    if (!accounts || !accounts->is_array() || accounts->empty() || !accounts->front().is_object()) return {};
    const json* groups = field::member(accounts->front(), dataset);
    if (!groups || !field::arrayOfObjects(*groups)) return {};
    return std::vector<json>(groups->begin(), groups->end());
}

std::string accountTrafficQuery(const std::string& account, const std::string& since) {
    return queryBody(textA, {{"a", account}, {"s", since}});
}

std::string zoneTrafficQuery(const std::vector<std::string>& zones, const std::string& since) {
    // The vector becomes a JSON array, matching the [String!] type of $z.
    return queryBody(textZ, {{"z", zones}, {"s", since}});
}

std::string invocationsQuery(const std::string& account, const std::string& since) {
    return queryBody(textI, {{"a", account}, {"s", since}});
}

// Gives one of three results: a viewer, an error, or neither. Neither means the body was a JSON
// object without a usable viewer and without reported errors; the readers then return empty
// results and no error.
GraphQLAnswer graphQL(std::string_view body) {
    // The last argument turns exceptions off, so malformed text yields a discarded value, tested
    // on the next line.
    json doc = json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return {std::nullopt, "not JSON"};
    const json* errors = field::member(doc, "errors");
    // Errors are checked before data, so an answer carrying both counts as failed and its partial
    // data is dropped. An empty "errors" array is no failure.
    if (errors && field::arrayOfObjects(*errors) && !errors->empty())
        return {std::nullopt, field::text(errors->front(), "message").value_or("refused")};
    const json* data = field::object(doc, "data");
    // A null viewer, as in {"data":{"viewer":null}}, ends up as no viewer and no error.
    if (const json* viewer = data ? field::member(*data, "viewer") : nullptr)
        return {viewer->is_object() ? std::optional<json>(*viewer) : std::nullopt, std::nullopt};
    return {};
}

TrafficRead accountTraffic(std::string_view body) {
    GraphQLAnswer answer = graphQL(body);
    TrafficRead out{{}, answer.error};
    for (const auto& group : accountGroups(answer, "httpRequests1dGroups")) {
        const json* dimensions = field::object(group, "dimensions");
        auto day = dimensions ? field::text(*dimensions, "date") : std::nullopt;
        // A group without a date is left out, since its totals could not be placed on a day.
        if (day) out.days.push_back({*day, totals(group)});
    }
    return out;
}

// Adds up the days of each zone: two days of 10 and 15 requests give one entry with 25. A zone
// listed without groups still gets an entry.
ZoneTrafficRead zoneTraffic(std::string_view body) {
    GraphQLAnswer answer = graphQL(body);
    ZoneTrafficRead out{{}, answer.error};
    if (!answer.viewer) return out;
    for (const auto& zone : objectsAt(*answer.viewer, "zones")) {
        auto tag = field::text(zone, "zoneTag");
        if (!tag) continue;
        Totals sum;
        for (const auto& group : objectsAt(zone, "httpRequests1dGroups")) sum += totals(group);
        // Assigns instead of adding, so if a tag came twice the later zone would replace the
        // earlier one.
        out.zones[*tag] = sum;
    }
    return out;
}

InvocationsRead invocations(std::string_view body) {
    GraphQLAnswer answer = graphQL(body);
    InvocationsRead out{{}, answer.error};
    for (const auto& group : accountGroups(answer, "workersInvocationsAdaptive")) {
        const json* dimensions = field::object(group, "dimensions");
        auto name = dimensions ? field::text(*dimensions, "scriptName") : std::nullopt;
        if (!name) continue;
        const json* sum = field::object(group, "sum");
        // operator[] starts a new script at (0, 0), so a script whose row has no "sum" still
        // appears. Several rows for one script add up in the same pair.
        auto& pair = out.scripts[*name];
        if (sum) {
            pair.first = saturatingAdd(pair.first, field::whole(*sum, "requests"));
            pair.second = saturatingAdd(pair.second, field::whole(*sum, "errors"));
        }
    }
    return out;
}

}  // namespace vorn::Cloudflare
