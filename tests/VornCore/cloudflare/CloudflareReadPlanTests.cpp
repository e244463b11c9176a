// One read's pure side: the windows, the sixteen requests, the merge in index order, the token
// helpers and the summary line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/CloudflareReadPlan.h"
#include "tests/VornCore/cloudflare/CloudflareFixtures.h"

namespace vorn {
namespace {

using namespace Cloudflare;
using test::cloudflareFixture;

// Midnight UTC plus 3 hours and 25 seconds; the odd seconds show which windows keep the time of
// day and which fall back to a date.
const double now = 1'791'158'400 + 3 * 3600 + 25;  // 2026-10-05T03:00:25Z

// The message is pasted in unescaped, so it must not hold a quote or a backslash.
std::string graphQLError(const std::string& message) {
    return R"({"data":null,"errors":[{"message":")" + message + R"("}]})";
}

// Positions in the plan matter as much as its content, since mergeRead pairs each answer with the
// entry of the same index.
TEST(CloudflareReadPlan, WindowsAndRequests) {
    ReadTimes t = readTimes(now);
    EXPECT_EQ(t.today, "2026-10-05");
    // Six days back, so the week holds seven dates with today included, matching the limit of 7 in
    // the account traffic query.
    EXPECT_EQ(t.weekStart, "2026-09-29");
    // Exactly 24 hours before now with the time kept, unlike yesterday, which is a date alone.
    EXPECT_EQ(t.dayAgo, "2026-10-04T03:00:25Z");
    EXPECT_EQ(t.twoHoursAgo, "2026-10-05T01:00:25Z");
    EXPECT_EQ(t.monthStart, "2026-10-01");
    EXPECT_EQ(t.yesterday, "2026-10-04");

    auto plan = readPlan("acc", {Zone{"z1", "a", "active", "-", false}}, t);
    ASSERT_EQ(plan.size(), 16u);
    EXPECT_EQ(plan[0].path, "/accounts/acc/workers/scripts");
    EXPECT_EQ(plan[3].path, "/accounts/acc/d1/database?per_page=100");
    EXPECT_EQ(plan[5].path, "/accounts/acc/tunnels?is_deleted=false");
    EXPECT_EQ(plan[9].path, "/accounts/acc/subscriptions");
    int sent = 0, posts = 0;
    for (const auto& e : plan) {
        // Both add a bool as 0 or 1. The nine entries with a body are the GraphQL ones, 6 to 8 and
        // 10 to 15; the rest are plain reads of a path.
        sent += e.sent();
        posts += bool(e.body);
    }
    EXPECT_EQ(sent, 16);
    EXPECT_EQ(posts, 9);
    EXPECT_EQ(nlohmann::json::parse(*plan[7].body)["variables"]["z"], nlohmann::json::array({"z1"}));

    // Without zones, entry 7 stays in the plan unsent. Removing it would shift each later entry
    // away from its answer.
    auto noZones = readPlan("acc", {}, t);
    EXPECT_FALSE(noZones[7].sent());
    int sentWithout = 0;
    for (const auto& e : noZones) sentWithout += e.sent();
    EXPECT_EQ(sentWithout, 15);
}

// Mixes good, refused and missing answers in one read, to show that a failed part doesn't keep the
// others from being filled in.
TEST(CloudflareReadPlan, MergeFillsTheSnapshotAndTheLaterLabelWins) {
    ReadTimes t = readTimes(now);
    Snapshot s;
    s.zones = {Zone{"z1", "a", "active", "-", false}};
    auto plan = readPlan("acc", s.zones, t);
    // One slot for each plan entry. Slots 2 and 4 are left empty, as if nothing had arrived for
    // them.
    std::vector<Bodies> answers(16);
    answers[0] = {cloudflareFixture("workers.json")};
    answers[1] = {cloudflareFixture("error-page.html")};
    answers[3] = {cloudflareFixture("databases.json")};
    answers[5] = {cloudflareFixture("tunnels.json")};
    answers[6] = {cloudflareFixture("graphql-account-traffic.json")};
    answers[7] = {cloudflareFixture("graphql-zone-traffic.json")};
    // Several entries share a label: 8 and 10, 11 and 12, 13 and 14. Where both are refused,
    // merging in index order lets the later reason replace the earlier one.
    answers[8] = {graphQLError("invocations refused")};
    answers[9] = {cloudflareFixture("subscriptions.json")};
    answers[10] = {graphQLError("month refused")};
    answers[11] = {graphQLError("storage refused")};
    answers[12] = {graphQLError("operations refused")};
    answers[13] = {graphQLError("d1 rows refused")};
    // Only the first of the D1 pair is refused. The success in the next slot must not clear the
    // label, yet its sizes are still taken over.
    answers[14] = {R"({"data":{"viewer":{"accounts":[{"d1StorageAdaptiveGroups":[{"max":{"databaseSizeBytes":777},"dimensions":{"date":"2026-10-04","databaseId":"d-10"}}]}]}}})"};
    answers[15] = {R"({"success":false,"errors":[{"code":0,"message":"The request timed out."}]})"};
    mergeRead(s, plan, answers, t);

    EXPECT_EQ(s.workers.size(), 5u);
    for (const auto& w : s.workers) {
        // With the scripts listed, each worker gets a 0 here, not an absent value, although slot 8
        // brought no numbers.
        EXPECT_EQ(w.requests, 0) << w.name << ": set although the invocations were refused";
        EXPECT_EQ(w.errors, 0) << w.name;
    }
    EXPECT_EQ(s.denied.at("PAGES"), "not JSON");
    EXPECT_EQ(s.denied.at("R2"), "not JSON") << "nothing arrived for it: an empty body";
    EXPECT_EQ(s.denied.at("WORKER ANALYTICS"), "month refused") << "the later entry's reason";
    EXPECT_EQ(s.denied.at("R2 ANALYTICS"), "operations refused");
    EXPECT_EQ(s.denied.at("D1 ANALYTICS"), "d1 rows refused") << "the storage read after it was not refused";
    EXPECT_EQ(s.denied.at("KV ANALYTICS"), "The request timed out.") << "a transport failure: the description alone";
    EXPECT_FALSE(s.denied.count("ZONE ANALYTICS"));
    EXPECT_EQ(s.traffic.size(), 3u);
    EXPECT_EQ(s.zoneTraffic.size(), 2u);
    EXPECT_TRUE(s.plans.workersPaid());
    // Only d-10 has a row in slot 14, so 777 replaces its size; the other three keep what the
    // database list gave.
    EXPECT_EQ(s.usage.d1Bytes, (std::map<std::string, int64_t>{{"d-10", 777}, {"d-20", 20}, {"d-30", 30}, {"d-text", 0}}))
        << "a database missing from the storage analytics keeps its own size";

    Snapshot noZones;
    auto plan15 = readPlan("acc", {}, t);
    // Slot 7 holds a refusal too, but its entry was not sent, so the merge must pass over it and
    // set no label.
    std::vector<Bodies> refusedAll(16, Bodies{cloudflareFixture("refused-one.json")});
    mergeRead(noZones, plan15, refusedAll, t);
    EXPECT_FALSE(noZones.denied.count("ZONE ANALYTICS")) << "skipped entirely without zones";
    // A reason is the code followed by the message; a code of 0, as in the timeout above, is left
    // out.
    EXPECT_EQ(noZones.denied.at("WORKERS"), "10000 Authentication error");
}

TEST(CloudflareReadPlan, TokenHelpersAndSummaryLine) {
    // Separates refusals that put the token in doubt from a bad route or a lost connection, which
    // say nothing about it.
    EXPECT_TRUE(tokenRefused("10000 Authentication error"));
    EXPECT_TRUE(tokenRefused("6003 Invalid request headers 9109"));
    EXPECT_TRUE(tokenRefused("9109 Invalid access token"));
    EXPECT_FALSE(tokenRefused("7003 Could not route"));
    EXPECT_FALSE(tokenRefused("0 Could not connect to the server."));
    // Blanks and line breaks go from both ends, so a text of nothing else becomes empty.
    EXPECT_EQ(trimmedToken("  tok-123\n"), "tok-123");
    EXPECT_EQ(trimmedToken("\r\n"), "");

    Snapshot s;
    // Only the lengths matter to the line, so default elements will do.
    s.zones.resize(3);
    s.workers.resize(5);
    s.pages.resize(2);
    s.tunnels.resize(1);
    s.denied["BILLING"] = "refused";
    EXPECT_EQ(summaryLine(s), "cloudflare: 3 zones, 5 workers, 2 pages, 1 tunnels \u00b7 denied BILLING");
    // Added after BILLING but printed before it: the labels come out in key order, joined by
    // commas without blanks.
    s.denied["ANALYTICS"] = "x";
    s.denied["ZONE ANALYTICS"] = "x";
    EXPECT_EQ(summaryLine(s),
              "cloudflare: 3 zones, 5 workers, 2 pages, 1 tunnels \u00b7 denied ANALYTICS,BILLING,ZONE ANALYTICS");
    // With nothing denied, the separator and the denied part are left out altogether.
    EXPECT_EQ(summaryLine(Snapshot{}), "cloudflare: 0 zones, 0 workers, 0 pages, 0 tunnels");
}

}  // namespace
}  // namespace vorn
