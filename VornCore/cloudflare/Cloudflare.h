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

struct Account {
    std::string id;
    std::string name;
};

struct Zone {
    std::string id;
    std::string name;
    std::string status;
    std::string plan;
    bool paused = false;
};

struct Worker {
    std::string name;
    std::optional<double> modified;  // seconds since 1970
    std::optional<int64_t> requests;
    std::optional<int64_t> errors;
};

struct Page {
    std::string name;
    std::vector<std::string> domains;
    std::optional<std::string> status;
    std::optional<double> deployed;
};

struct Bucket {
    std::string name;
};

struct Database {
    std::string id;
    std::string name;
    int64_t bytes = 0;
    int64_t tables = 0;
};

struct Namespace {
    std::string id;
    std::string title;
};

struct Tunnel {
    std::string id;
    std::string name;
    std::string status;
    int64_t connections = 0;
};

struct Totals {
    int64_t requests = 0;
    int64_t bytes = 0;
    int64_t threats = 0;
    int64_t cached = 0;
    int64_t uniques = 0;
    Totals& operator+=(const Totals& other);
    bool operator==(const Totals&) const = default;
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

// A compact age: "—" without a time, "NOW" under a minute (and for times ahead), then whole minutes
// "M" to 59, whole hours "H" to 2879 minutes, else whole days "D".
std::string ago(std::optional<double> stamp, double now);

struct Snapshot {
    std::optional<Account> account;
    std::vector<Zone> zones;
    std::vector<Worker> workers;
    std::vector<Page> pages;
    std::vector<Bucket> buckets;
    std::vector<Database> databases;
    std::vector<Namespace> namespaces;
    std::vector<Tunnel> tunnels;
    // The account's traffic, one entry per day, oldest first.
    std::vector<Totals> daily;
    // Per zone identifier: the zone's 7-day traffic.
    std::map<std::string, Totals> zoneTraffic;
    // Sections the token may not read: section label to reason.
    std::map<std::string, std::string> denied;
    Usage usage;
    Plans plans;
    double fetchedAt = 0;  // seconds since 1970

    // The sum of the daily traffic.
    Totals week() const;
};

}  // namespace vorn::Cloudflare
