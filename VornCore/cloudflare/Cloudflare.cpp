/*
 * Adds up an account's usage counters and sets them against the plan allowances. The per-key maps
 * in Usage are reduced to single totals, and meters combines those with one paid-or-free decision
 * taken from the subscriptions. Integer sums go through saturatingAdd, so a huge counter sticks at
 * the 64-bit limit instead of wrapping to a negative amount.
 */
#include "VornCore/cloudflare/Cloudflare.h"

#include <cstdint>

namespace vorn::Cloudflare {

namespace {

int64_t sum(const std::map<std::string, int64_t>& values) {
    int64_t total = 0;
    for (const auto& [key, value] : values) total = saturatingAdd(total, value);
    return total;
}

int64_t valueAt(const std::map<std::string, int64_t>& values, const std::string& key) {
    // The map is const, so a subscript would not compile; an absent key reads as 0, like a counter
    // never measured.
    auto found = values.find(key);
    return found == values.end() ? 0 : found->second;
}

}  // namespace

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    return b > 0 ? INT64_MAX : INT64_MIN;
}

Totals& Totals::operator+=(const Totals& other) {
    requests = saturatingAdd(requests, other.requests);
    bytes = saturatingAdd(bytes, other.bytes);
    threats = saturatingAdd(threats, other.threats);
    cached = saturatingAdd(cached, other.cached);
    uniques = saturatingAdd(uniques, other.uniques);
    return *this;
}

Totals Totals::operator+(const Totals& other) const {
    Totals sum = *this;
    sum += other;
    return sum;
}

// Both counts are converted before dividing, since integer division would turn 25 of 100 into 0
// instead of 0.25.
double Totals::cacheRatio() const { return requests > 0 ? double(cached) / double(requests) : 0; }
double Totals::threatRatio() const { return requests > 0 ? double(threats) / double(requests) : 0; }

int64_t Usage::r2TotalBytes() const { return sum(r2Bytes); }
int64_t Usage::classA() const { return sum(r2ClassA); }
int64_t Usage::classB() const { return sum(r2ClassB); }
int64_t Usage::d1ReadMonth() const { return sum(d1Read); }
int64_t Usage::d1WrittenMonth() const { return sum(d1Written); }
int64_t Usage::d1TotalBytes() const { return sum(d1Bytes); }

bool Plans::workersPaid() const {
    for (const auto& s : subscriptions)
        if (s.plan == "workers_paid") return true;
    return false;
}

// Subscriptions with another frequency are left out, not converted to a monthly share.
double Plans::monthly() const {
    double total = 0;
    for (const auto& s : subscriptions)
        if (s.frequency == "monthly") total += s.price;
    return total;
}

std::vector<Meter> meters(const Usage& u, const Plans& plans) {
    using Unit = Meter::Unit;
    const bool paid = plans.workersPaid();
    // Switches the counter, allowance, period and rate together, so a daily count is never set
    // against a monthly allowance. With 120,000 requests today and 3,000,000 this month, the free
    // plan shows 120,000 of 100,000 for TODAY and the paid one 3,000,000 of 10,000,000 for MONTH.
    auto planned = [paid](std::string product, std::string label, int64_t paidUsed, int64_t freeUsed, int64_t paidLimit,
                          int64_t freeLimit, const Rate& rate) {
        return Meter{std::move(product), std::move(label), paid ? paidUsed : freeUsed, paid ? paidLimit : freeLimit,
                     paid ? "MONTH" : "TODAY", Unit::count, paid ? std::optional<Rate>(rate) : std::nullopt};
    };
    // The order here is the display order. The first five meters depend wholly on the plan; D1
    // storage keeps the same allowance on both plans and only gains a rate when paid, while the R2
    // meters ignore the plan and always carry a rate.
    return {
        planned("WORKERS", "REQUESTS", u.workersMonth, u.workersToday, Allowance::workersPaidMonth,
                Allowance::workersFreeDay, Rates::workersRequests),
        planned("D1", "ROWS READ", u.d1ReadMonth(), u.d1ReadToday, Allowance::d1PaidReadMonth, Allowance::d1FreeReadDay,
                Rates::d1Read),
        planned("D1", "ROWS WRITTEN", u.d1WrittenMonth(), u.d1WrittenToday, Allowance::d1PaidWriteMonth,
                Allowance::d1FreeWriteDay, Rates::d1Write),
        planned("KV", "READS", valueAt(u.kvMonth, "read"), valueAt(u.kvToday, "read"), Allowance::kvPaidReadMonth,
                Allowance::kvFreeReadDay, Rates::kvRead),
        planned("KV", "WRITES", valueAt(u.kvMonth, "write"), valueAt(u.kvToday, "write"), Allowance::kvPaidWriteMonth,
                Allowance::kvFreeWriteDay, Rates::kvWrite),
        Meter{"D1", "STORAGE", u.d1TotalBytes(), Allowance::d1Storage, "TOTAL", Unit::bytes,
              paid ? std::optional<Rate>(Rates::d1Storage) : std::nullopt},
        Meter{"R2", "STORAGE", u.r2TotalBytes(), Allowance::r2Storage, "NOW", Unit::bytes, Rates::r2Storage},
        Meter{"R2", "CLASS A OPS", u.classA(), Allowance::r2ClassA, "MONTH", Unit::count, Rates::r2ClassA},
        Meter{"R2", "CLASS B OPS", u.classB(), Allowance::r2ClassB, "MONTH", Unit::count, Rates::r2ClassB},
    };
}

Totals Snapshot::week() const {
    Totals total;
    // Adds whatever days the snapshot holds, without checking that there are seven; no days give
    // all zeros.
    for (const auto& day : traffic) total += day.totals;
    return total;
}

}  // namespace vorn::Cloudflare
