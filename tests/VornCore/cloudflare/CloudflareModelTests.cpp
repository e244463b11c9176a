// The account model's arithmetic and the formatters every dashboard text goes through.
#include <gtest/gtest.h>

#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/cloudflare/CloudflareLinks.h"

namespace vorn {
namespace {

using namespace Cloudflare;

// Starts from a default snapshot, whose fields must be empty or zero before any read has filled
// them.
TEST(CloudflareModel, TotalsWeekAndRatios) {
    Snapshot empty;
    EXPECT_FALSE(empty.account);
    EXPECT_TRUE(empty.zones.empty() && empty.workers.empty() && empty.traffic.empty() && empty.denied.empty());
    EXPECT_EQ(empty.week(), Totals{});
    EXPECT_EQ(empty.usage, Usage{});
    EXPECT_TRUE(empty.plans.subscriptions.empty());

    Snapshot s;
    // Each column adds up by itself, requests 1 + 10 + 0 = 11 and uniques 3 + 4 + 5 = 12, so a
    // visitor seen on two days counts twice in the week.
    s.traffic = {{"2026-10-01", {1, 2, 3, 4, 3}}, {"2026-10-02", {10, 20, 30, 40, 4}}, {"2026-10-03", {0, 0, 0, 0, 5}}};
    EXPECT_EQ(s.week(), (Totals{11, 22, 33, 44, 12})) << "uniques are summed day by day";
    EXPECT_EQ((Totals{1, 2, 3, 4, 5} + Totals{10, 20, 30, 40, 50}), (Totals{11, 22, 33, 44, 55}));

    // Without requests both ratios are 0 instead of a division by zero, even with threats and
    // cached requests set.
    Totals none{0, 0, 5, 5, 0};
    EXPECT_EQ(none.cacheRatio(), 0.0);
    EXPECT_EQ(none.threatRatio(), 0.0);
    // Both ratios divide by requests: 50 / 200 cached and 20 / 200 threats.
    Totals some{200, 0, 20, 50, 0};
    EXPECT_DOUBLE_EQ(some.cacheRatio(), 0.25);
    EXPECT_DOUBLE_EQ(some.threatRatio(), 0.1);
    // Signed overflow is undefined behaviour in C++, so the sum has to test the limit before it
    // adds.
    Totals huge{INT64_MAX, 0, 0, 0, 0};
    EXPECT_EQ((huge + Totals{5, 0, 0, 0, 0}).requests, INT64_MAX) << "held at the limit instead of overflowing";

    // An unknown number must differ from a known 0, or a change from one to the other would go
    // unseen. For pages, the order of the names counts too.
    EXPECT_NE((Worker{"w", std::nullopt, std::nullopt, std::nullopt}), (Worker{"w", std::nullopt, 0, std::nullopt}));
    EXPECT_NE((Pages{"p", {"a", "b"}, std::nullopt, std::nullopt}), (Pages{"p", {"b", "a"}, std::nullopt, std::nullopt}));
}

TEST(CloudflareFormat, CountsBytesAgesAndDollars) {
    // Below ten units one decimal is rounded and a trailing .0 dropped, so 9999 becomes 10.0 and
    // then 10K. From ten units up the fraction is cut: 12345 gives 12K, and 999999 stays 999K
    // instead of reaching 1M.
    const std::pair<int64_t, const char*> counts[] = {
        {999, "999"},    {1000, "1K"},      {1500, "1.5K"}, {9999, "10K"},          {12345, "12K"},
        {999999, "999K"}, {2500000, "2.5M"}, {-5, "-5"},     {2000000000, "2B"},     {1000000, "1M"},
        {0, "0"},        {10000000, "10M"},
    };
    for (const auto& [n, text] : counts) EXPECT_EQ(count(n), text) << n;

    // Unlike counts, sizes keep the .0 below a hundred units. The unit is chosen before rounding,
    // which is why 999999 reads 1000 KB and not 1.0 MB. TB is the last unit, so larger sizes just
    // grow in number.
    const std::pair<int64_t, const char*> sizes[] = {
        {999, "999 B"},          {1000, "1.0 KB"},          {100000, "100 KB"},   {999999, "1000 KB"},
        {1500000000000, "1.5 TB"}, {2000000000000000, "2000 TB"}, {-3, "-3 B"}, {12000000000, "12.0 GB"},
    };
    for (const auto& [n, text] : sizes) EXPECT_EQ(bytes(n), text) << n;

    // A fixed clock, passed in with each stamp, keeps the ages below exact.
    const double now = 1'800'000'000;
    // Ages are cut, not rounded: 3599 seconds is 59M. Hours run on to 47H, and days begin at 48
    // hours. A stamp in the future reads NOW, and a missing one a dash.
    const std::pair<std::optional<double>, const char*> ages[] = {
        {std::nullopt, "\u2014"}, {now + 600, "NOW"},         {now - 59, "NOW"},         {now - 60, "1M"},
        {now - 3599, "59M"},     {now - 3600, "1H"},          {now - (47 * 60 + 59) * 60, "47H"},
        {now - 48 * 3600, "2D"}, {now - 10 * 86400, "10D"},
    };
    for (const auto& [stamp, text] : ages) EXPECT_EQ(ago(stamp, now), text) << (stamp ? now - *stamp : -1);

    // At least two decimals are shown and at most four; a third or fourth appears only when it
    // isn't zero.
    const std::pair<double, const char*> money[] = {
        {0.3, "0.30"}, {0.001, "0.001"}, {0.015, "0.015"}, {4.5, "4.50"}, {12.3456789, "12.3457"}, {0.12345, "0.1235"},
        {2, "2.00"},
    };
    for (const auto& [value, text] : money) EXPECT_EQ(dollars(value), text) << value;
    EXPECT_EQ(Rates::r2Storage.label(), "$0.015/GB");
    EXPECT_EQ(Rates::workersRequests.label(), "$0.30/M");
}

TEST(CloudflareLinks, DashboardLinksEncodeEverySegment) {
    // Two origins, because tunnels live on the second host while the other targets use the first.
    const Origins o{"https://dash.cloudflare.com", "https://one.dash.cloudflare.com"};
    struct Case {
        const char* what;
        std::string account;
        DashTarget target;
        std::optional<std::string> url;
    };
    // An empty target leads to the account home. Names are encoded one segment at a time, so a
    // slash in a/b becomes %2F and can't open a new segment, and # or ? can't cut the path short.
    // Designated initializers have to follow the order of the fields in DashTarget.
    const Case cases[] = {
        {"account home", "acc", {}, "https://dash.cloudflare.com/acc"},
        {"no account", "", {}, "https://dash.cloudflare.com/"},
        {"zone wins over worker", "acc", {.zone = "a.example", .worker = "w"}, "https://dash.cloudflare.com/acc/a.example"},
        {"worker", "acc", {.worker = "api"}, "https://dash.cloudflare.com/acc/workers/services/view/api/production"},
        {"pages with a blank", "acc", {.pages = "my site"}, "https://dash.cloudflare.com/acc/pages/view/my%20site"},
        {"bucket with # and ?", "acc", {.bucket = "a#b?c"}, "https://dash.cloudflare.com/acc/r2/default/buckets/a%23b%3Fc"},
        {"database with %", "acc", {.database = "100%"}, "https://dash.cloudflare.com/acc/workers/d1/databases/100%25"},
        {"slash stays inside its segment", "acc", {.worker = "a/b"},
         "https://dash.cloudflare.com/acc/workers/services/view/a%2Fb/production"},
        {"tunnels: zero trust", "acc", {.tunnels = true}, "https://one.dash.cloudflare.com/acc/networks/tunnels"},
        {"account encoded too", "a b", {}, "https://dash.cloudflare.com/a%20b"},
    };
    for (const auto& c : cases) EXPECT_EQ(dashURL(o, c.account, c.target), c.url) << c.what;
    // The helpers beside dashURL build on the same origin; the blank in the namespace id shows
    // that it is encoded as well.
    EXPECT_EQ(namespaceURL(o, "acc", "kv 1"), "https://dash.cloudflare.com/acc/workers/kv/namespaces/kv%201");
    EXPECT_EQ(workersAndPagesURL(o, "acc"), "https://dash.cloudflare.com/acc/workers-and-pages");
    EXPECT_EQ(billingURL(o, "acc"), "https://dash.cloudflare.com/acc/billing");
    EXPECT_EQ(dashURL(Origins{"not a url", "x"}, "acc"), std::nullopt) << "a text that is no URL gives none";
}

}  // namespace
}  // namespace vorn
