// The nine billing meters on either plan, their derived values and texts.
#include <gtest/gtest.h>

#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn {
namespace {

using namespace Cloudflare;

// The id "workers_paid" is what switches the plan; the 5 and "monthly" are the price and its
// period.
Plans paidPlan() { return Plans{{Subscription{"workers_paid", "Workers Paid", "account", std::nullopt, 5, "monthly"}}}; }

TEST(CloudflareMeters, FreeAndPaidPlans) {
    auto free = meters(Usage{}, Plans{});
    ASSERT_EQ(free.size(), 9u);
    // Indexed by meter, so the order meters() returns is part of what is pinned.
    const char* periods[] = {"TODAY", "TODAY", "TODAY", "TODAY", "TODAY", "TOTAL", "NOW", "MONTH", "MONTH"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(free[i].used, 0) << i;
        EXPECT_EQ(free[i].period, periods[i]) << i;
        // Without the paid plan only the last three meters carry a rate; on it all nine do.
        EXPECT_EQ(free[i].rate.has_value(), i >= 6) << i;
    }
    auto paid = meters(Usage{}, paidPlan());
    const int64_t limits[] = {10000000, 25000000000, 50000000, 10000000, 1000000, 5000000000, 10000000000, 1000000, 10000000};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(paid[i].limit, limits[i]) << i;
        EXPECT_TRUE(paid[i].rate) << i;
    }
    // The id is matched exactly: other case, a trailing blank or a dash leaves the account on the
    // free limits.
    for (const char* spelled : {"Workers_Paid", "workers_paid ", "workers-paid"}) {
        Plans other{{Subscription{spelled, "x", "account", std::nullopt, 5, "monthly"}}};
        EXPECT_FALSE(other.workersPaid()) << spelled;
        EXPECT_EQ(meters(Usage{}, other)[0].period, "TODAY") << spelled;
    }
}

TEST(CloudflareMeters, DerivedValuesAndTexts) {
    // 150000 against a free limit of 100000 is 1.5. With no rate there is no overage to price, so
    // the cost reads CAPPED.
    Usage u;
    u.workersToday = 150000;
    auto m = meters(u, Plans{})[0];
    EXPECT_DOUBLE_EQ(m.fraction(), 1.5);
    EXPECT_TRUE(m.over());
    EXPECT_FALSE(m.overage());
    EXPECT_EQ(m.cost(), "CAPPED");

    // 2M above the included 10M at $0.30 per million makes $0.60.
    u.workersMonth = 12000000;
    auto over = meters(u, paidPlan())[0];
    EXPECT_DOUBLE_EQ(*over.overage(), 0.6);
    EXPECT_EQ(over.cost(), "\u2248$0.60");
    // Below the limit the cost text shows the rate, and the overage is a set 0, not an absent
    // value.
    u.workersMonth = 9000000;
    auto within = meters(u, paidPlan())[0];
    EXPECT_EQ(within.cost(), "$0.30/M");
    EXPECT_EQ(*within.overage(), 0);
    EXPECT_EQ(within.readout(), "9M / 10M");

    // Buckets are summed before the limit applies: 7 + 5 = 12 GB, 2 GB over, at $0.015 each $0.03
    // on either plan.
    Usage r2;
    r2.r2Bytes = {{"a", 7000000000}, {"b", 5000000000}};
    for (const Plans& plans : {Plans{}, paidPlan()}) {
        auto storage = meters(r2, plans)[6];
        EXPECT_EQ(storage.used, 12000000000);
        EXPECT_TRUE(storage.over());
        EXPECT_EQ(storage.cost(), "\u2248$0.03");
        EXPECT_EQ(storage.readout(), "12.0 GB / 10.0 GB");
    }

    // List and delete calls must not leak into the two KV meters.
    Usage kv;
    kv.kvMonth = {{"list", 50}, {"delete", 9}};
    auto kvPaid = meters(kv, paidPlan());
    EXPECT_EQ(kvPaid[3].used, 0);
    EXPECT_EQ(kvPaid[4].used, 0);

    // A limit of 0 must not be divided by: the fraction is 0, yet any use counts as over.
    Meter zero{"KV", "READS", 5, 0, "TODAY", Meter::Unit::count, std::nullopt};
    EXPECT_EQ(zero.fraction(), 0);
    EXPECT_TRUE(zero.over());
    zero.used = 0;
    EXPECT_FALSE(zero.over());

    // Only the monthly prices add up, 5 + 10; the yearly one is left out, not spread over twelve
    // months.
    Plans priced{{Subscription{"a", "a", "", std::nullopt, 5, "monthly"}, Subscription{"b", "b", "", std::nullopt, 10, "monthly"},
                  Subscription{"c", "c", "", std::nullopt, 100, "yearly"}, Subscription{"d", "d", "", std::nullopt, 100, ""}}};
    EXPECT_DOUBLE_EQ(priced.monthly(), 15);
}

}  // namespace
}  // namespace vorn
