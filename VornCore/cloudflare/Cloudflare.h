#pragma once
// The Cloudflare account as the dashboard and the control socket's report see it: one snapshot of
// the account's inventory, traffic, usage counters and plan subscriptions, and the nine billing
// meters made from the usage and the plans. Plain values and pure functions; the client that fills
// a snapshot and the dashboard that draws it live elsewhere.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::Cloudflare {

// a + b, held at the 64-bit limits instead of overflowing (real counters never get there).
int64_t saturatingAdd(int64_t a, int64_t b);

struct Account {
    std::string id;
    std::string name;  // the id when the API gave no name
    bool operator==(const Account&) const = default;
};

struct Zone {
    std::string id;
    std::string name;
    std::string status;  // "?" when absent
    std::string plan;    // "—" when absent
    bool paused = false;
    bool operator==(const Zone&) const = default;
};

// Times are whole seconds since 1970, UTC.
struct Worker {
    std::string name;
    std::optional<double> modified;
    std::optional<int64_t> requests;  // invocations over the last 24 hours
    std::optional<int64_t> errors;
    bool operator==(const Worker&) const = default;
};

struct Pages {
    std::string name;
    std::vector<std::string> domains;  // names ending ".pages.dev" last
    std::optional<std::string> status;
    std::optional<double> deployed;
    bool operator==(const Pages&) const = default;
};

struct Bucket {
    std::string name;
    std::optional<double> created;
    bool operator==(const Bucket&) const = default;
};

struct Database {
    std::string id;
    std::string name;
    int64_t bytes = 0;
    int64_t tables = 0;
    bool operator==(const Database&) const = default;
};

struct Namespace {
    std::string id;
    std::string title;
    bool operator==(const Namespace&) const = default;
};

struct Tunnel {
    std::string id;
    std::string name;
    std::string status;  // "?" when absent
    int64_t connections = 0;
    bool operator==(const Tunnel&) const = default;
};

struct Totals {
    int64_t requests = 0;
    int64_t bytes = 0;
    int64_t threats = 0;
    int64_t cached = 0;
    int64_t uniques = 0;
    Totals& operator+=(const Totals& other);
    Totals operator+(const Totals& other) const;
    // Shares of the requests; exactly 0 without requests.
    double cacheRatio() const;
    double threatRatio() const;
    bool operator==(const Totals&) const = default;
};

// One calendar day of account traffic ("yyyy-MM-dd" as the analytics give it).
struct Day {
    std::string date;
    Totals totals;
    bool operator==(const Day&) const = default;
};

// The month's and today's counters of the billed products; a counter never measured is 0.
struct Usage {
    int64_t workersMonth = 0;
    int64_t workersToday = 0;
    std::map<std::string, int64_t> r2Bytes;
    std::map<std::string, int64_t> r2Objects;
    std::map<std::string, int64_t> r2ClassA;
    std::map<std::string, int64_t> r2ClassB;
    std::map<std::string, int64_t> d1Read;
    std::map<std::string, int64_t> d1Written;
    int64_t d1ReadToday = 0;
    int64_t d1WrittenToday = 0;
    std::map<std::string, int64_t> d1Bytes;
    std::map<std::string, int64_t> kvMonth;
    std::map<std::string, int64_t> kvToday;

    int64_t r2TotalBytes() const;
    int64_t classA() const;
    int64_t classB() const;
    int64_t d1ReadMonth() const;
    int64_t d1WrittenMonth() const;
    int64_t d1TotalBytes() const;
    bool operator==(const Usage&) const = default;
};

struct Subscription {
    std::string plan;
    std::string name;
    std::string scope;
    std::optional<std::string> zone;
    double price = 0;
    std::string frequency;
    bool operator==(const Subscription&) const = default;
};

struct Plans {
    std::vector<Subscription> subscriptions;
    bool workersPaid() const;
    double monthly() const;
    bool operator==(const Plans&) const = default;
};

struct Rate {
    double price = 0;
    int64_t per = 1;
    std::string unit;
    // "$", the price, "/", the unit: "$0.30/M".
    std::string label() const;
    bool operator==(const Rate&) const = default;
};

struct Meter {
    enum class Unit { count, bytes };
    std::string product;
    std::string label;
    int64_t used = 0;
    int64_t limit = 0;
    std::string period;
    Unit unit = Unit::count;
    std::optional<Rate> rate;

    // used / limit, 0 without a limit; not clamped.
    double fraction() const;
    bool over() const { return used > limit; }
    // The dollars of the excess over the allowance; none without a rate.
    std::optional<double> overage() const;
    // "CAPPED" without a rate, the rate's label within the allowance, else "≈$" and the overage.
    std::string cost() const;
    // The used and included amounts: "1.5K / 100K" or "12.0 GB / 10.0 GB".
    std::string readout() const;
    bool operator==(const Meter&) const = default;
};

// The allowances included in the free and paid plans.
namespace Allowance {
inline constexpr int64_t gb = 1'000'000'000;
inline constexpr int64_t workersFreeDay = 100'000;
inline constexpr int64_t workersPaidMonth = 10'000'000;
inline constexpr int64_t r2Storage = 10 * gb;
inline constexpr int64_t r2ClassA = 1'000'000;
inline constexpr int64_t r2ClassB = 10'000'000;
inline constexpr int64_t d1FreeReadDay = 5'000'000;
inline constexpr int64_t d1FreeWriteDay = 100'000;
inline constexpr int64_t d1PaidReadMonth = 25'000'000'000;
inline constexpr int64_t d1PaidWriteMonth = 50'000'000;
inline constexpr int64_t d1Storage = 5 * gb;
inline constexpr int64_t kvFreeReadDay = 100'000;
inline constexpr int64_t kvFreeWriteDay = 1'000;
inline constexpr int64_t kvPaidReadMonth = 10'000'000;
inline constexpr int64_t kvPaidWriteMonth = 1'000'000;
}  // namespace Allowance

// The overage rates.
namespace Rates {
inline const Rate workersRequests{0.30, 1'000'000, "M"};
inline const Rate d1Read{0.001, 1'000'000, "M"};
inline const Rate d1Write{1.00, 1'000'000, "M"};
inline const Rate d1Storage{0.75, 1'000'000'000, "GB"};
inline const Rate kvRead{0.50, 1'000'000, "M"};
inline const Rate kvWrite{5.00, 1'000'000, "M"};
inline const Rate r2Storage{0.015, 1'000'000'000, "GB"};
inline const Rate r2ClassA{4.50, 1'000'000, "M"};
inline const Rate r2ClassB{0.36, 1'000'000, "M"};
}  // namespace Rates

// The nine billing meters of one usage and plan set, in display order: Workers requests, D1 rows
// read and written, KV reads and writes, D1 storage, R2 storage, class A and class B operations.
// The Workers plan decides: paid gives monthly allowances with rates, free daily ones without.
std::vector<Meter> meters(const Usage& usage, const Plans& plans);

// Money: the shortest of two, three or four decimals that gives the value back, else four.
std::string dollars(double value);
// A compact count: 999, 1.5K, 12K, 2.5M, 2B.
std::string count(int64_t n);
// A decimal byte size: 999 B, 1.0 KB, 100 KB, 1.5 TB.
std::string bytes(int64_t n);
// A compact age: "—" without a time, "NOW" under a minute (and for times ahead), then whole minutes
// "M" to 59, whole hours "H" to 2879 minutes, else whole days "D".
std::string ago(std::optional<double> stamp, double now);

// The service name of the keychain item that holds the API token.
inline constexpr const char* keychainService = "CLOUDFLARE_API_TOKEN";
// The API's version path under the API base.
inline constexpr const char* apiPath = "/client/v4";

struct Snapshot {
    std::optional<Account> account;
    std::vector<Zone> zones;
    std::vector<Worker> workers;
    std::vector<Pages> pages;
    std::vector<Bucket> buckets;
    std::vector<Database> databases;
    std::vector<Namespace> namespaces;
    std::vector<Tunnel> tunnels;
    // The account's traffic of the last seven days, oldest first.
    std::vector<Day> traffic;
    // Per zone identifier: the zone's 7-day traffic.
    std::map<std::string, Totals> zoneTraffic;
    // Sections the token may not read: section label to reason.
    std::map<std::string, std::string> denied;
    Usage usage;
    Plans plans;
    double fetchedAt = 0;  // seconds since 1970; the reader sets it to the moment the snapshot is made

    // The sum of the daily traffic (uniques too: a sum of daily counts, not distinct visitors).
    Totals week() const;
};

}  // namespace vorn::Cloudflare
