#pragma once
// The GraphQL side of a Cloudflare read: the request bodies of the traffic queries and of the month
// usage queries, the envelope every GraphQL answer shares, and the readers of the answers. The query
// texts and their row limits are fixed; bodies are compact JSON with "query" and "variables".
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn::Cloudflare {

struct GraphQLAnswer {
    std::optional<nlohmann::json> viewer;
    std::optional<std::string> error;
};

using Counts = std::map<std::string, int64_t>;

// The traffic queries: since is "yyyy-MM-dd" for the daily ones, an internet date-time for the
// invocations.
std::string accountTrafficQuery(const std::string& account, const std::string& since);
std::string zoneTrafficQuery(const std::vector<std::string>& zones, const std::string& since);
std::string invocationsQuery(const std::string& account, const std::string& since);

GraphQLAnswer graphQL(std::string_view body);

struct TrafficRead {
    std::vector<Day> days;
    std::optional<std::string> error;
};
struct ZoneTrafficRead {
    std::map<std::string, Totals> zones;
    std::optional<std::string> error;
};
struct InvocationsRead {
    std::map<std::string, std::pair<int64_t, int64_t>> scripts;  // (requests, errors)
    std::optional<std::string> error;
};
TrafficRead accountTraffic(std::string_view body);
ZoneTrafficRead zoneTraffic(std::string_view body);
InvocationsRead invocations(std::string_view body);

// The month usage queries; monthStart is "yyyy-MM-01", the two storage ones take their own start.
std::string workersMonthQuery(const std::string& account, const std::string& monthStart);
std::string r2StorageQuery(const std::string& account, const std::string& since);
std::string r2OperationsQuery(const std::string& account, const std::string& monthStart);
std::string d1AnalyticsQuery(const std::string& account, const std::string& monthStart);
std::string d1StorageQuery(const std::string& account, const std::string& since);
std::string kvOperationsQuery(const std::string& account, const std::string& monthStart);

// The R2 operations billed as class A and as class B; any other operation is not counted.
const std::set<std::string>& classA();
const std::set<std::string>& classB();

struct WorkersMonthRead {
    int64_t month = 0, today = 0;
    std::optional<std::string> error;
};
struct R2StorageRead {
    Counts bytes, objects;
    std::optional<std::string> error;
};
struct R2OperationsRead {
    Counts classA, classB;
    std::optional<std::string> error;
};
struct D1AnalyticsRead {
    Counts read, written;
    int64_t readToday = 0, writtenToday = 0;
    std::optional<std::string> error;
};
struct D1StorageRead {
    Counts bytes;
    std::optional<std::string> error;
};
struct KVOperationsRead {
    Counts month, today;
    std::optional<std::string> error;
};
WorkersMonthRead workersMonth(std::string_view body, const std::string& today);
R2StorageRead r2Storage(std::string_view body);
R2OperationsRead r2Operations(std::string_view body);
D1AnalyticsRead d1Analytics(std::string_view body, const std::string& today);
D1StorageRead d1Storage(std::string_view body);
KVOperationsRead kvOperations(std::string_view body, const std::string& today);

}  // namespace vorn::Cloudflare
