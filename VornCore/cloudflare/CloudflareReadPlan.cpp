/*
 * Turns an account, its zones and the current time into an ordered list of requests, and later
 * folds their answers into a Snapshot. The link between the two halves is position: entry i of
 * readPlan, body list i of the answers and case i in mergeRead belong together. One ReadTimes
 * value should serve both calls, because the queries start at its dates and the readers pick out
 * its today. Failed reads do not stop the merge; their reasons are collected in denied under the
 * entry's label.
 */
#include "VornCore/cloudflare/CloudflareReadPlan.h"

#include <cmath>
#include <ctime>

#include <fmt/format.h>

#include "VornCore/cloudflare/CloudflareGraphQL.h"

namespace vorn::Cloudflare {

namespace {

// floor rounds towards the past for negative values too: -0.5 becomes -1, where a plain cast would
// give 0. gmtime_r writes into the local struct and so shares no static buffer between threads.
std::tm utc(double seconds) {
    const std::time_t t = std::time_t(std::floor(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

// Only ever adds or replaces. Entries that share a label, such as the two "WORKER ANALYTICS" ones,
// share one slot, so the later reason wins, and a later success does not remove an earlier reason.
void deny(Snapshot& s, const std::string& label, const std::optional<std::string>& reason) {
    if (reason) s.denied[label] = *reason;
}

// Needs at least one body; mergeRead ensures that by replacing an empty list.
const std::string& single(const Bodies& answer) { return answer.front(); }

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the additions. The zero padding fixes the
// width, which readTimes relies on when it cuts out the month.
std::string utcDate(double seconds) {
    const std::tm tm = utc(seconds);
    return fmt::format("{:04}-{:02}-{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::string utcDateTime(double seconds) {
    const std::tm tm = utc(seconds);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

// All times derive from the one now passed in, so they agree with each other even when a read runs
// over midnight.
ReadTimes readTimes(double now) {
    ReadTimes t;
    // 518,400 seconds are six days; with today included the week covers seven dates.
    t.weekStart = utcDate(now - 518'400);
    t.dayAgo = utcDateTime(now - 86'400);
    t.twoHoursAgo = utcDateTime(now - 7'200);
    t.today = utcDate(now);
    // The first eight characters are "yyyy-MM-", so adding "01" gives the first day of the same
    // month.
    t.monthStart = t.today.substr(0, 8) + "01";
    t.yesterday = utcDate(now - 86'400);
    return t;
}

// The order of the entries is a contract with the case numbers in mergeRead. A new entry in the
// middle would shift all later ones onto the wrong reader.
std::vector<PlanEntry> readPlan(const std::string& account, const std::vector<Zone>& zones, const ReadTimes& t) {
    const std::string base = "/accounts/" + account;
    std::vector<std::string> zoneIds;
    for (const auto& z : zones) zoneIds.push_back(z.id);
    // Without zones there is nothing to ask, so the query stays unset. The entry itself remains in
    // the list to keep the positions after it.
    const std::optional<std::string> zoneQuery =
        zoneIds.empty() ? std::nullopt : std::optional<std::string>(zoneTrafficQuery(zoneIds, t.weekStart));
    return {
        {base + "/workers/scripts", std::nullopt, "WORKERS"},
        {base + "/pages/projects", std::nullopt, "PAGES"},
        {base + "/r2/buckets", std::nullopt, "R2"},
        {base + "/d1/database?per_page=100", std::nullopt, "D1"},
        {base + "/storage/kv/namespaces?per_page=100", std::nullopt, "KV"},
        {base + "/tunnels?is_deleted=false", std::nullopt, "TUNNELS"},
        {"/graphql", accountTrafficQuery(account, t.weekStart), "ANALYTICS"},
        {"/graphql", zoneQuery, "ZONE ANALYTICS"},
        {"/graphql", invocationsQuery(account, t.dayAgo), "WORKER ANALYTICS"},
        {base + "/subscriptions", std::nullopt, "BILLING"},
        {"/graphql", workersMonthQuery(account, t.monthStart), "WORKER ANALYTICS"},
        {"/graphql", r2StorageQuery(account, t.twoHoursAgo), "R2 ANALYTICS"},
        {"/graphql", r2OperationsQuery(account, t.monthStart), "R2 ANALYTICS"},
        {"/graphql", d1AnalyticsQuery(account, t.monthStart), "D1 ANALYTICS"},
        {"/graphql", d1StorageQuery(account, t.yesterday), "D1 ANALYTICS"},
        {"/graphql", kvOperationsQuery(account, t.monthStart), "KV ANALYTICS"},
    };
}

// Runs the cases in ascending order, and two of them depend on it: case 8 completes the workers
// read in case 0, and case 14 goes through the databases stored in case 3.
void mergeRead(Snapshot& s, const std::vector<PlanEntry>& plan, const std::vector<Bodies>& answers,
               const ReadTimes& t) {
    // An entry that brought nothing back reads as one empty body: "not JSON".
    auto answer = [&](std::size_t i) -> const Bodies& {
        // Static because the lambda returns a reference. It holds one empty string, not an empty
        // list, so that single() has a front element.
        static const Bodies nothing{std::string()};
        return i < answers.size() && !answers[i].empty() ? answers[i] : nothing;
    };
    auto label = [&](std::size_t i) { return i < plan.size() ? plan[i].label : std::string(); };
    // Held back here until case 8 has added the request and error counts.
    std::vector<Worker> workers;
    // The bound must equal the number of plan entries and cases; an entry beyond it would never be
    // merged.
    for (std::size_t i = 0; i < 16; ++i) {
        const Bodies& bodies = answer(i);
        switch (i) {
            case 0: {
                auto r = Cloudflare::workers(bodies);
                workers = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 1: {
                auto r = Cloudflare::pages(bodies);
                s.pages = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 2: {
                auto r = Cloudflare::buckets(bodies);
                s.buckets = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 3: {
                auto r = Cloudflare::databases(bodies);
                s.databases = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 4: {
                auto r = Cloudflare::namespaces(bodies);
                s.namespaces = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 5: {
                auto r = Cloudflare::tunnels(bodies);
                s.tunnels = std::move(r.rows);
                deny(s, label(i), r.error);
                break;
            }
            case 6: {
                auto r = accountTraffic(single(bodies));
                s.traffic = std::move(r.days);
                deny(s, label(i), r.error);
                break;
            }
            case 7: {
                if (i >= plan.size() || !plan[i].sent()) break;
                auto r = zoneTraffic(single(bodies));
                s.zoneTraffic = std::move(r.zones);
                deny(s, label(i), r.error);
                break;
            }
            case 8: {
                auto r = invocations(single(bodies));
                // A worker missing from the answer gets 0 for both counts. The same happens when
                // the whole query failed; the denied entry tells the two apart.
                for (auto& w : workers) {
                    auto found = r.scripts.find(w.name);
                    w.requests = found == r.scripts.end() ? 0 : found->second.first;
                    w.errors = found == r.scripts.end() ? 0 : found->second.second;
                }
                // The workers reach the snapshot only here, whether or not the analytics query
                // succeeded.
                s.workers = std::move(workers);
                deny(s, label(i), r.error);
                break;
            }
            case 9: {
                auto r = subscriptions(bodies);
                s.plans = Plans{std::move(r.rows)};
                deny(s, label(i), r.error);
                break;
            }
            case 10: {
                auto r = workersMonth(single(bodies), t.today);
                s.usage.workersMonth = r.month;
                s.usage.workersToday = r.today;
                deny(s, label(i), r.error);
                break;
            }
            case 11: {
                auto r = r2Storage(single(bodies));
                s.usage.r2Bytes = std::move(r.bytes);
                s.usage.r2Objects = std::move(r.objects);
                deny(s, label(i), r.error);
                break;
            }
            case 12: {
                auto r = r2Operations(single(bodies));
                s.usage.r2ClassA = std::move(r.classA);
                s.usage.r2ClassB = std::move(r.classB);
                deny(s, label(i), r.error);
                break;
            }
            case 13: {
                auto r = d1Analytics(single(bodies), t.today);
                s.usage.d1Read = std::move(r.read);
                s.usage.d1Written = std::move(r.written);
                s.usage.d1ReadToday = r.readToday;
                s.usage.d1WrittenToday = r.writtenToday;
                deny(s, label(i), r.error);
                break;
            }
            case 14: {
                auto r = d1Storage(single(bodies));
                // Rebuilt from the listed databases, so ids that appear only in the analytics are
                // dropped. A listed database without a sample falls back to the size from the
                // listing: with a at 500 and b at 300 listed and a sample of 800 for a, the result
                // is a 800 and b 300.
                s.usage.d1Bytes.clear();
                for (const auto& d : s.databases) {
                    auto found = r.bytes.find(d.id);
                    s.usage.d1Bytes[d.id] = found == r.bytes.end() ? d.bytes : found->second;
                }
                deny(s, label(i), r.error);
                break;
            }
            case 15: {
                auto r = kvOperations(single(bodies), t.today);
                s.usage.kvMonth = std::move(r.month);
                s.usage.kvToday = std::move(r.today);
                deny(s, label(i), r.error);
                break;
            }
        }
    }
}

// The first test is for a prefix, so "1000" further inside the text does not count, while "9109"
// counts anywhere.
bool tokenRefused(const std::string& reason) {
    return reason.rfind("1000", 0) == 0 || reason.find("9109") != std::string::npos;
}

std::string trimmedToken(const std::string& output) {
    const char* blank = " \t\r\n\v\f";
    // Blanks inside the text stay. For "  ab c\n" the first kept index is 2 and the last is 5, so
    // the length is 5 - 2 + 1 = 4 and the result "ab c".
    const auto first = output.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    return output.substr(first, output.find_last_not_of(blank) - first + 1);
}

// Gives the counts and, only if something was denied, the labels without their reasons, for
// example "2 zones, 3 workers, 1 pages, 0 tunnels · denied D1,R2" after the prefix.
std::string summaryLine(const Snapshot& s) {
    std::string line = fmt::format("cloudflare: {} zones, {} workers, {} pages, {} tunnels", s.zones.size(),
                                   s.workers.size(), s.pages.size(), s.tunnels.size());
    if (s.denied.empty()) return line;
    line += " \u00b7 denied ";
    bool first = true;
    for (const auto& [label, reason] : s.denied) {  // a std::map: ascending by byte, which is code point for UTF-8
        if (!first) line += ",";
        line += label;
        first = false;
    }
    return line;
}

}  // namespace vorn::Cloudflare
