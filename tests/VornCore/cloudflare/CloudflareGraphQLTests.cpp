// The GraphQL bodies (literal query texts, variables) and the readers of traffic and month usage.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/cloudflare/CloudflareGraphQL.h"
#include "tests/VornCore/cloudflare/CloudflareFixtures.h"

namespace vorn {
namespace {

using namespace Cloudflare;
using json = nlohmann::json;
using test::cloudflareFixture;

// Pastes rows in as raw JSON text, so the caller must pass a whole array with its brackets, and a
// dataset name that needs no escaping. wrapped("x", "[]") gives
// {"data":{"viewer":{"accounts":[{"x":[]}]}}}, the nesting the month readers walk down to their
// rows.
std::string wrapped(const char* dataset, const std::string& rows) {
    return R"({"data":{"viewer":{"accounts":[{")" + std::string(dataset) + R"(":)" + rows + "}]}}}";
}

// Parses each built body back and compares it with the variables expected for it. The full query
// text is pinned for account traffic alone; the others are held by length or by a part of the
// text.
TEST(CloudflareGraphQL, QueryBodies) {
    struct Case {
        const char* what;
        std::string body;
        // Length of the query text, not of the whole body; 0 means the length is not checked.
        std::size_t length;
        json variables;
    };
    // A json value built from a list of pairs that start with a string becomes an object, while
    // {"z2", "z1"} stays an array. The zone ids are expected in the order they were given, not
    // sorted. The R2 operations query is handed a plain date and must send midnight of that day as
    // a time.
    const Case cases[] = {
        {"account traffic", accountTrafficQuery("acc", "2026-09-29"), 214, {{"a", "acc"}, {"s", "2026-09-29"}}},
        {"zone traffic", zoneTrafficQuery({"z2", "z1"}, "2026-09-29"), 221, {{"z", {"z2", "z1"}}, {"s", "2026-09-29"}}},
        {"invocations", invocationsQuery("acc", "2026-10-04T08:00:00Z"), 177,
         {{"a", "acc"}, {"s", "2026-10-04T08:00:00Z"}}},
        {"workers month", workersMonthQuery("acc", "2026-10-01"), 0, {{"a", "acc"}, {"s", "2026-10-01"}}},
        {"r2 storage", r2StorageQuery("acc", "2026-10-05T06:00:00Z"), 0, {{"a", "acc"}, {"s", "2026-10-05T06:00:00Z"}}},
        {"r2 operations: a time", r2OperationsQuery("acc", "2026-10-01"), 0,
         {{"a", "acc"}, {"s", "2026-10-01T00:00:00Z"}}},
        {"d1 analytics", d1AnalyticsQuery("acc", "2026-10-01"), 0, {{"a", "acc"}, {"s", "2026-10-01"}}},
        {"d1 storage", d1StorageQuery("acc", "2026-10-04"), 0, {{"a", "acc"}, {"s", "2026-10-04"}}},
        {"kv operations", kvOperationsQuery("acc", "2026-10-01"), 0, {{"a", "acc"}, {"s", "2026-10-01"}}},
    };
    for (const auto& c : cases) {
        // With exceptions off, a malformed text gives a discarded value, which the object check
        // below reports under the case's name instead of a throw.
        json body = json::parse(c.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.what;
        // Has to run before the lookups below: operator[] on a non-const json adds a null under a
        // missing key, which would change the size.
        EXPECT_EQ(body.size(), 2u) << c.what;
        EXPECT_EQ(body["variables"], c.variables) << c.what;
        // Writing the parsed body out again gives no blanks and sorted keys, so equality pins
        // both: the query comes before the variables.
        EXPECT_EQ(c.body, body.dump()) << c.what << ": compact";
        if (c.length) {
            EXPECT_EQ(body["query"].get<std::string>().size(), c.length) << c.what;
        }
    }
    // Any change to the query, even a blank, has to be made here as well as in the length of the
    // first case.
    EXPECT_EQ(json::parse(accountTrafficQuery("a", "s"))["query"],
              "query($a:String!,$s:Date!){viewer{accounts(filter:{accountTag:$a}){httpRequests1dGroups(limit:7,filter:{"
              "date_geq:$s},orderBy:[date_ASC]){dimensions{date} sum{requests bytes threats cachedRequests} "
              "uniq{uniques}}}}}");
    EXPECT_NE(json::parse(d1AnalyticsQuery("a", "s"))["query"].get<std::string>().find("limit:5000"), std::string::npos);
    // These bytes are not valid UTF-8, which nlohmann's dump refuses with an exception by default.
    // The builder has to turn that into an empty body, not let it reach its caller.
    EXPECT_EQ(accountTrafficQuery(std::string("\xff\xfe"), "s"), "") << "a body the writer cannot write is empty";
}

// Covers the shared envelope first, then the traffic readers on recorded answers.
TEST(CloudflareGraphQL, EnvelopeAndTrafficReaders) {
    struct Case {
        const char* what;
        std::string body;
        // Viewer and error are checked apart because both can be absent: an answer with data but
        // no viewer is neither usable nor refused.
        bool viewer;
        std::optional<std::string> error;
    };
    // The rows fix the precedence: text that is no JSON object first, then a filled errors array,
    // then the viewer. A viewer beside a real error is dropped, and an error with no message still
    // needs a reason, so it reads "refused".
    const Case cases[] = {
        {"not JSON", "<html>", false, "not JSON"},
        {"array", "[]", false, "not JSON"},
        {"empty", "", false, "not JSON"},
        {"errors win over data", cloudflareFixture("graphql-errors.json"), false, "not authorized for that account"},
        {"error without message", R"({"data":{"viewer":{}},"errors":[{"code":1}]})", false, "refused"},
        {"empty errors array is no error", R"({"data":{"viewer":{}},"errors":[]})", true, std::nullopt},
        {"data without viewer", R"({"data":{}})", false, std::nullopt},
        {"made-up transport failure", R"({"success":false,"errors":[{"code":0,"message":"timed out"}]})", false,
         "timed out"},
    };
    for (const auto& c : cases) {
        auto a = graphQL(c.body);
        EXPECT_EQ(a.viewer.has_value(), c.viewer) << c.what;
        EXPECT_EQ(a.error, c.error) << c.what;
    }

    auto days = accountTraffic(cloudflareFixture("graphql-account-traffic.json"));
    EXPECT_FALSE(days.error);
    // Stops the test here when the count is off, since the lines below index up to days[2].
    ASSERT_EQ(days.days.size(), 3u) << "the group without a date is skipped";
    // The totals stand in the order the query asks for them: requests, bytes, threats, cached
    // requests, uniques.
    EXPECT_EQ(days.days[0], (Day{"2026-09-29", {100, 2000, 50, 25, 3}}));
    // The fraction is neither rounded nor cut to its whole part, and it spoils only its own field:
    // the bytes of the same day are still read.
    EXPECT_EQ(days.days[1].totals.requests, 0) << "a fraction counts 0";
    EXPECT_EQ(days.days[1].totals.bytes, 10);
    EXPECT_EQ(days.days[2].date, "2026-10-01");

    auto zones = zoneTraffic(cloudflareFixture("graphql-zone-traffic.json"));
    // The size is checked before the lookups because operator[] would add a missing zone with zero
    // totals, and the z2 check could then pass on an entry the reader never made.
    EXPECT_EQ(zones.zones.size(), 2u);
    EXPECT_EQ(zones.zones["z1"], (Totals{30, 300, 1, 10, 5}));
    EXPECT_EQ(zones.zones["z2"], Totals{}) << "no groups: zeros";

    auto calls = invocations(cloudflareFixture("graphql-invocations.json"));
    EXPECT_EQ(calls.scripts.size(), 2u);
    EXPECT_EQ(calls.scripts["api"], (std::pair<int64_t, int64_t>{15, 3}));
    EXPECT_EQ(calls.scripts["cron"], (std::pair<int64_t, int64_t>{3, 0}));

    // A refusal leaves the list empty and carries the reason, so a caller can tell it from a week
    // without traffic.
    auto refused = accountTraffic(cloudflareFixture("graphql-errors.json"));
    EXPECT_TRUE(refused.days.empty());
    EXPECT_EQ(refused.error, "not authorized for that account");
}

// The readers get today as a text argument, so these results don't depend on the clock.
TEST(CloudflareMonth, Readers) {
    // The month adds up all three rows, 100 + 50 + 7 = 157. The row without a date counts there
    // but can't count for today, which stays at 50.
    auto w = workersMonth(wrapped("workersInvocationsAdaptive",
                                  R"([{"sum":{"requests":100},"dimensions":{"date":"2026-10-01"}},)"
                                  R"({"sum":{"requests":50},"dimensions":{"date":"2026-10-05"}},{"sum":{"requests":7}}])"),
                          "2026-10-05");
    EXPECT_EQ(w.month, 157);
    EXPECT_EQ(w.today, 50);

    // Both row orders must give the same result, so it is the datetime that picks the row and not
    // its place. Bytes are payload plus metadata of that row: 100 + 20 = 120.
    for (bool reversed : {false, true}) {
        std::string early = R"({"max":{"objectCount":1,"payloadSize":1,"metadataSize":1},"dimensions":{"bucketName":"b","datetime":"2026-10-05T10:00:00Z"}})";
        std::string late = R"({"max":{"objectCount":9,"payloadSize":100,"metadataSize":20},"dimensions":{"bucketName":"b","datetime":"2026-10-05T11:00:00Z"}})";
        auto r = r2Storage(wrapped("r2StorageAdaptiveGroups", "[" + (reversed ? late + "," + early : early + "," + late) + "]"));
        EXPECT_EQ(r.bytes["b"], 120) << reversed;
        EXPECT_EQ(r.objects["b"], 9) << reversed;
    }
    // The first row wins although the second is larger, so the reader keeps neither the maximum
    // nor the last row. The missing metadataSize adds 0 to the 5.
    auto same = r2Storage(wrapped("r2StorageAdaptiveGroups",
                                  R"([{"max":{"payloadSize":5},"dimensions":{"bucketName":"b","datetime":"T"}},)"
                                  R"({"max":{"payloadSize":7},"dimensions":{"bucketName":"b","datetime":"T"}}])"));
    EXPECT_EQ(same.bytes["b"], 5) << "of equal times, the first read counts";

    // For bucket b, PutObject adds up to 3 + 4 = 7 in class A and GetObject gives 5 in class B.
    // DeleteObject falls in neither class, nor does getobject, because action names match by exact
    // case. The row without a bucket is dropped, while HeadObject without a sum still creates an
    // entry of 0 for c.
    auto ops = r2Operations(wrapped("r2OperationsAdaptiveGroups",
                                    R"([{"sum":{"requests":5},"dimensions":{"actionType":"GetObject","bucketName":"b"}},)"
                                    R"({"sum":{"requests":3},"dimensions":{"actionType":"PutObject","bucketName":"b"}},)"
                                    R"({"sum":{"requests":4},"dimensions":{"actionType":"PutObject","bucketName":"b"}},)"
                                    R"({"sum":{"requests":8},"dimensions":{"actionType":"DeleteObject","bucketName":"b"}},)"
                                    R"({"sum":{"requests":6},"dimensions":{"actionType":"getobject","bucketName":"b"}},)"
                                    R"({"sum":{"requests":2},"dimensions":{"actionType":"GetObject"}},)"
                                    R"({"dimensions":{"actionType":"HeadObject","bucketName":"c"}}])"));
    EXPECT_EQ(ops.classB, (Cloudflare::Counts{{"b", 5}, {"c", 0}}));
    EXPECT_EQ(ops.classA, (Cloudflare::Counts{{"b", 7}}));
    // A changed action list has to change these sizes too, which catches an entry added or dropped
    // by accident.
    EXPECT_EQ(classA().size(), 15u);
    EXPECT_EQ(classB().size(), 8u);

    // Database d adds up over both days, 10 + 20 = 30 read and 1 + 2 = 3 written; today takes the
    // second row alone.
    auto d1 = d1Analytics(wrapped("d1AnalyticsAdaptiveGroups",
                                  R"([{"sum":{"rowsRead":10,"rowsWritten":1},"dimensions":{"date":"2026-10-04","databaseId":"d"}},)"
                                  R"({"sum":{"rowsRead":20,"rowsWritten":2},"dimensions":{"date":"2026-10-05","databaseId":"d"}},)"
                                  R"({"sum":{"rowsRead":99,"rowsWritten":99},"dimensions":{"date":"2026-10-05"}}])"),
                          "2026-10-05");
    EXPECT_EQ(d1.read, (Cloudflare::Counts{{"d", 30}}));
    EXPECT_EQ(d1.written, (Cloudflare::Counts{{"d", 3}}));
    EXPECT_EQ(d1.readToday, 20) << "a row without a database adds to nothing";
    EXPECT_EQ(d1.writtenToday, 2);

    // Sizes are not summed over days: d takes 9 from its later date, not 5 + 9. The row for e has
    // no date to compare and leaves no entry.
    auto size = d1Storage(wrapped("d1StorageAdaptiveGroups",
                                  R"([{"max":{"databaseSizeBytes":5},"dimensions":{"date":"2026-10-04","databaseId":"d"}},)"
                                  R"({"max":{"databaseSizeBytes":9},"dimensions":{"date":"2026-10-05","databaseId":"d"}},)"
                                  R"({"max":{"databaseSizeBytes":1},"dimensions":{"databaseId":"e"}}])"));
    EXPECT_EQ(size.bytes, (Cloudflare::Counts{{"d", 9}}));

    // As with the workers, the undated row counts for the month alone: read is 4 + 6 = 10, but 4
    // today.
    auto kv = kvOperations(wrapped("kvOperationsAdaptiveGroups",
                                   R"([{"sum":{"requests":4},"dimensions":{"date":"2026-10-05","actionType":"read"}},)"
                                   R"({"sum":{"requests":6},"dimensions":{"actionType":"read"}},)"
                                   R"({"sum":{"requests":2},"dimensions":{"date":"2026-10-05","actionType":"write"}}])"),
                           "2026-10-05");
    EXPECT_EQ(kv.month, (Cloudflare::Counts{{"read", 10}, {"write", 2}}));
    EXPECT_EQ(kv.today, (Cloudflare::Counts{{"read", 4}, {"write", 2}}));

    auto refused = kvOperations(cloudflareFixture("graphql-errors.json"), "2026-10-05");
    EXPECT_TRUE(refused.month.empty());
    EXPECT_EQ(refused.error, "not authorized for that account");
    // An empty account list is an answer with no rows, not a refusal.
    EXPECT_FALSE(d1Storage(R"({"data":{"viewer":{"accounts":[]}}})").error);
}

}  // namespace
}  // namespace vorn
