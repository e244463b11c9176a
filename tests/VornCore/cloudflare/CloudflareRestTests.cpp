// The REST readers over the recorded answer shapes: the envelope's refusals, each list endpoint's
// rows, fallbacks and order, the date rule, the subscriptions and the paging the lists report.
#include <gtest/gtest.h>

#include "VornCore/cloudflare/CloudflareRest.h"
#include "tests/VornCore/cloudflare/CloudflareFixtures.h"

namespace vorn {
namespace {

using namespace Cloudflare;
using test::cloudflareFixture;

// Three outcomes are possible: an error, a result, or neither, as in the row that has success but
// no result field. The rows also fix how strict the reading is: success must be a JSON boolean, so
// the text "true" is refused.
TEST(CloudflareRest, EnvelopeRefusals) {
    struct Case {
        const char* what;
        std::string body;
        // No value means that no error may be reported; otherwise the text must match exactly.
        std::optional<std::string> error;
        // Presence alone is checked here, not content: a null result counts as present, a missing
        // result field does not.
        bool result;
    };
    // An error text is code, one blank, then message, with the blank left out when either part is
    // missing. The joined text is trimmed only at its ends: code "E1" with message " spaced \t"
    // gives "E1  spaced", the joining blank plus the message's own. The first entry alone is
    // reported, and one non-object entry makes the whole list unusable, which leaves plain
    // "refused".
    const Case cases[] = {
        {"HTML error page", cloudflareFixture("error-page.html"), "not JSON", false},
        {"empty body", cloudflareFixture("empty-body.txt"), "not JSON", false},
        {"top-level array", "[1,2]", "not JSON", false},
        {"success false, no errors", cloudflareFixture("refused-none.json"), "refused", false},
        {"success false, one error", cloudflareFixture("refused-one.json"), "10000 Authentication error", false},
        {"success false, two errors: the first", cloudflareFixture("refused-two.json"), "9109 Invalid access token",
         false},
        {"made-up transport failure", R"({"success":false,"errors":[{"code":0,"message":"no answer"}]})", "0 no answer",
         false},
        {"message only: no leading blank", R"({"success":false,"errors":[{"message":"gone"}]})", "gone", false},
        {"code only", R"({"success":false,"errors":[{"code":7003}]})", "7003", false},
        {"text code", R"({"success":false,"errors":[{"code":"E1","message":" spaced \t"}]})", "E1  spaced", false},
        {"errors holding a non-object", R"({"success":false,"errors":[{"code":1},2]})", "refused", false},
        {"success not a boolean", R"({"success":"true","result":[]})", "refused", false},
        {"success without result", R"({"success":true})", std::nullopt, false},
        {"success with null result", R"({"success":true,"result":null})", std::nullopt, true},
        {"success with errors: errors ignored", R"({"success":true,"errors":[{"code":1}],"result":[]})", std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        Envelope e = envelope(c.body);
        EXPECT_EQ(e.error, c.error) << c.what;
        EXPECT_EQ(e.result.has_value(), c.result) << c.what;
        // The two may both be absent but must not both be set, so a caller that sees a result
        // needs no second look at the error.
        EXPECT_FALSE(e.error && e.result) << c.what;
    }
    // A refusal reaches every list reader unchanged, with no rows.
    auto refused = zones({cloudflareFixture("refused-one.json")});
    EXPECT_EQ(refused.error, "10000 Authentication error");
    EXPECT_TRUE(refused.rows.empty());
    // The envelope is accepted here, so error stays empty: a malformed array looks to the caller
    // just like an empty list.
    auto shape = zones({R"({"success":true,"result":[{"id":"a","name":"b"},3]})"});
    EXPECT_FALSE(shape.error);
    EXPECT_TRUE(shape.rows.empty()) << "one non-object element disqualifies the whole array";
}

// accounts() takes a single body, while the other readers take a list of page bodies. The fatal
// size checks guard the indexing after them, since a short list would otherwise be read past its
// end.
TEST(CloudflareRest, ListReadersRowsFallbacksAndOrder) {
    auto acc = accounts(cloudflareFixture("accounts.json"));
    ASSERT_EQ(acc.rows.size(), 2u);
    EXPECT_EQ(acc.rows[0], (Account{"a1b2c3", "Relay Works"}));
    EXPECT_EQ(acc.rows[1], (Account{"nameless", "nameless"})) << "no name: the identifier";

    auto z = zones({cloudflareFixture("zones.json")});
    ASSERT_EQ(z.rows.size(), 3u);
    // Names sort by character code, not alphabetically: 'B' is 0x42 and 'a' is 0x61, so Beta comes
    // before alpha. A plan that can't be read shows as a dash and a status as "?".
    EXPECT_EQ(z.rows[0], (Zone{"z2", "Beta.example", "pending", "\u2014", true})) << "upper case first; plan not an object";
    EXPECT_EQ(z.rows[1], (Zone{"z1", "alpha.example", "?", "\u2014", false}));
    EXPECT_EQ(z.rows[2], (Zone{"z3", "zeta.example", "active", "Free Website", false}));

    auto w = workers({cloudflareFixture("workers.json")});
    std::vector<std::string> names;
    for (const auto& row : w.rows) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"new-script", "old-script", "same-time", "undated", "bad-date"}));
    // The expected side goes through date() too; the seconds it yields are pinned separately in
    // DateRule.
    EXPECT_EQ(w.rows[0].modified, date("2026-10-05T08:30:00Z")) << "fractional seconds dropped";
    EXPECT_FALSE(w.rows[0].requests || w.rows[0].errors) << "the client fills them";
    // An unreadable date leaves the field empty but keeps the row.
    EXPECT_FALSE(w.rows[4].modified);

    auto p = pages({cloudflareFixture("pages.json")});
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].name, "docs");
    EXPECT_TRUE(p.rows[0].domains.empty()) << "a non-text domain empties the list";
    // Projects run from the newest deployment to the oldest, so docs of 5 October precedes blog of
    // 4 October.
    EXPECT_EQ(p.rows[0].deployed, date("2026-10-05T12:00:00Z")) << "no end: the start";
    EXPECT_EQ(p.rows[1].name, "blog");
    EXPECT_EQ(p.rows[1].domains, (std::vector<std::string>{"blog.example", "blog.pages.dev"}));
    EXPECT_EQ(p.rows[1].status, "success");
    EXPECT_EQ(p.rows[1].deployed, date("2026-10-04T09:02:00Z"));
    EXPECT_EQ(p.rows[2], (Pages{"draft", {}, std::nullopt, std::nullopt})) << "null deployment sorts last";

    auto b = buckets({cloudflareFixture("buckets.json")});
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[0], (Bucket{"assets", date("2025-03-01T12:00:00Z")}));
    EXPECT_EQ(b.rows[1], (Bucket{"logs", std::nullopt}));
    // For buckets the result is an object, not an array. One that lacks the expected list gives no
    // rows and no error.
    EXPECT_TRUE(buckets({R"({"success":true,"result":{"other":[]}})"}).rows.empty());
    EXPECT_FALSE(buckets({R"({"success":true,"result":{"other":[]}})"}).error);

    auto d = databases({cloudflareFixture("databases.json")});
    std::vector<int64_t> sizes;
    for (const auto& row : d.rows) sizes.push_back(row.bytes);
    // Size decides the order, so the row whose size could not be read falls to the end as 0.
    EXPECT_EQ(sizes, (std::vector<int64_t>{30, 20, 10, 0})) << "largest first; a text size reads 0";
    EXPECT_EQ(d.rows[0].tables, 12);
    EXPECT_EQ(d.rows[1].tables, 0);

    auto n = namespaces({cloudflareFixture("namespaces.json")});
    ASSERT_EQ(n.rows.size(), 2u);
    EXPECT_EQ(n.rows[1], (Namespace{"kv2", "CACHE"}));

    auto t = tunnels({cloudflareFixture("tunnels.json")});
    ASSERT_EQ(t.rows.size(), 3u);
    // Order follows the name by character code again, not the identifier: Lab, home, office gives
    // t1, t3, t2.
    EXPECT_EQ(t.rows[0], (Tunnel{"t1", "Lab", "degraded", 0})) << "null connections read 0";
    EXPECT_EQ(t.rows[1], (Tunnel{"t3", "home", "?", 0}));
    EXPECT_EQ(t.rows[2], (Tunnel{"t2", "office", "healthy", 3}));
}

// A full date, a time and a zone are all required, and fractions of a second are cut off.
TEST(CloudflareRest, DateRule) {
    // The offset rows must land on this same instant: 16:13:20 less two hours and 13:13:20.5 plus
    // one hour, its half second dropped, are both 14:13:20 UTC. 30 February is refused, not rolled
    // over into March.
    const double base = 1'790'000'000;  // 2026-09-21T14:13:20Z
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"2026-09-21T14:13:20Z", base},
        {"2026-09-21T14:13:20.123456Z", base},
        {"2026-09-21T16:13:20+02:00", base},
        {"2026-09-21T13:13:20.5-01:00", base},
        {"2026-09-21T14:13:20", std::nullopt},
        {"2026-09-21", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(date(std::string(c.text)), c.seconds) << c.text;
    // A missing text gives a missing date, so an optional field can be passed straight in.
    EXPECT_EQ(date(std::nullopt), std::nullopt);
}

TEST(CloudflareRest, Subscriptions) {
    auto s = subscriptions({cloudflareFixture("subscriptions.json")});
    EXPECT_FALSE(s.error);
    ASSERT_EQ(s.rows.size(), 3u) << "rows without a rate plan or a text plan id are dropped";
    EXPECT_EQ(s.rows[0], (Subscription{"workers_paid", "Workers Paid", "account", std::nullopt, 5, "monthly"}));
    EXPECT_EQ(s.rows[1], (Subscription{"pro", "Pro Plan", "zone", "alpha.example", 20.5, "monthly"}));
    EXPECT_EQ(s.rows[2], (Subscription{"biz", "biz", "", std::nullopt, 100, "yearly"}));
    // A text plan id is all a row needs to be kept: the name falls back to the id, the price to 0,
    // the other texts to empty.
    auto bare = subscriptions({R"({"success":true,"result":[{"rate_plan":{"id":"x"}}]})"});
    ASSERT_EQ(bare.rows.size(), 1u);
    EXPECT_EQ(bare.rows[0], (Subscription{"x", "x", "", std::nullopt, 0, ""}));
    auto refused = subscriptions({cloudflareFixture("error-page.html")});
    EXPECT_EQ(refused.error, "not JSON");
    EXPECT_TRUE(refused.rows.empty());
}

TEST(CloudflareRest, PagesJoinBeforeSortingAndAFailedPageKeepsTheEarlierOnes) {
    EXPECT_EQ(totalPages(cloudflareFixture("zones-page1.json")), 3);
    EXPECT_EQ(totalPages(cloudflareFixture("zones.json")), 1);
    // 250 rows at 100 a page is 2.5, rounded up to 3.
    EXPECT_EQ(totalPages(R"({"success":true,"result":[],"result_info":{"per_page":100,"total_count":250}})"), 3);
    // A page size of 0 can't be divided by, so the count falls back to one page, as it does for a
    // refusal.
    EXPECT_EQ(totalPages(R"({"success":true,"result":[],"result_info":{"per_page":0,"total_count":250}})"), 1);
    EXPECT_EQ(totalPages(cloudflareFixture("refused-one.json")), 1);
    EXPECT_EQ(totalPages(cloudflareFixture("databases.json")), 1);
    // The page number joins an existing query with "&" and otherwise starts one with "?".
    EXPECT_EQ(pagePath("/zones?per_page=50", 2), "/zones?per_page=50&page=2");
    EXPECT_EQ(pagePath("/accounts/a/workers/scripts", 3), "/accounts/a/workers/scripts?page=3");

    auto joined = zones({cloudflareFixture("zones-page1.json"), cloudflareFixture("zones-page2.json")});
    std::vector<std::string> names;
    for (const auto& z : joined.rows) names.push_back(z.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.example", "b.example", "c.example", "m.example"}));
    EXPECT_FALSE(joined.error);

    // Rows and an error can come back together, so a caller must check error even when rows are
    // there.
    auto broken = zones({cloudflareFixture("zones-page1.json"), cloudflareFixture("refused-two.json")});
    EXPECT_EQ(broken.error, "9109 Invalid access token");
    EXPECT_EQ(broken.rows.size(), 2u) << "the first page's rows stay, with the reason of the page that failed";
}

}  // namespace
}  // namespace vorn
