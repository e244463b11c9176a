#pragma once
// One full read of a Cloudflare account, as far as it is pure: the time windows, the sixteen requests
// sent together once the account is known, the merge of their answers into the snapshot in a fixed
// order, and the summary line of a finished read. The client sends the requests and hands the
// answers over; which section a refusal belongs to is decided here.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/cloudflare/CloudflareRest.h"

namespace vorn::Cloudflare {

// The windows of one read, all UTC.
struct ReadTimes {
    std::string weekStart;    // yyyy-MM-dd six days back
    std::string dayAgo;       // yyyy-MM-ddTHH:mm:ssZ 24 hours back
    std::string twoHoursAgo;  // the same form two hours back
    std::string today;        // yyyy-MM-dd
    std::string monthStart;   // yyyy-MM-01
    std::string yesterday;    // yyyy-MM-dd
};
ReadTimes readTimes(double now);
// "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ssZ" of a time, UTC.
std::string utcDate(double seconds);
std::string utcDateTime(double seconds);

struct PlanEntry {
    std::string path;                 // after the API base
    std::optional<std::string> body;  // a GraphQL POST when present, else a REST GET
    std::string label;                // where a refusal is filed
    // A GraphQL entry without a body (the zone traffic of an account without zones) is not sent.
    bool sent() const { return body || path != "/graphql"; }
    bool rest() const { return path != "/graphql"; }
};

inline constexpr const char* accountsPath = "/accounts";
inline constexpr const char* zonesPath = "/zones?per_page=50";

// The sixteen requests of the parallel phase, in merge order.
std::vector<PlanEntry> readPlan(const std::string& account, const std::vector<Zone>& zones, const ReadTimes& times);

// Files the answers of the plan's entries (all pages of a REST list, one body of a GraphQL query;
// nothing for an entry not sent) into the snapshot, strictly in entry order, so that a later reason
// for a label replaces an earlier one.
void mergeRead(Snapshot& snapshot, const std::vector<PlanEntry>& plan, const std::vector<Bodies>& answers,
               const ReadTimes& times);

// Whether an "/accounts" refusal says the token itself was refused (worth one keychain re-read).
bool tokenRefused(const std::string& reason);
// The keychain's answer without the white space and line breaks around it.
std::string trimmedToken(const std::string& output);
// "cloudflare: 3 zones, 5 workers, 2 pages, 1 tunnels · denied BILLING".
std::string summaryLine(const Snapshot& snapshot);

}  // namespace vorn::Cloudflare
