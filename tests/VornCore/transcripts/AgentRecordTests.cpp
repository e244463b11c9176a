/*
 * Checks how a session document becomes an AgentRecord and what is derived from it: the project
 * name, the labels that tell agents of one project apart, and the path of the transcript. The
 * documents are given as JSON text so that fields of the wrong type can be tried as well as
 * missing ones.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/AgentRecord.h"

namespace vorn {
namespace {

TEST(AgentRecord, ReadsASessionDocumentFieldByField) {
    auto r = AgentRecord::fromJson(Json::parse(R"({"pid":4242,"sessionId":"5f0c-11","cwd":"/Users/dev/atlas",
        "status":"busy","name":"fixer","startedAt":1717000000000,"kind":"interactive","waitingFor":"approval",
        "entrypoint":"cli","version":"2.1.31","extra":true})"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pid, 4242);
    EXPECT_EQ(r->startedAt, test::at("2024-05-29T16:26:40.000Z"));
    EXPECT_EQ(r->waitingFor, "approval");
    EXPECT_EQ(r->project(), "ATLAS");
    EXPECT_FALSE(r->desktopSession());

    // Only pid and sessionId are required. Other fields of the wrong type are treated as missing,
    // so a numeric status becomes "unknown" and the record still loads.
    auto bare = AgentRecord::fromJson(Json::parse(R"({"pid":1,"sessionId":"s","status":3,"version":2,"startedAt":"x"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, "unknown");
    EXPECT_EQ(bare->version, std::nullopt);
    EXPECT_EQ(bare->startedAt, std::nullopt);
    // startedAt is in milliseconds and may have a fraction: 1.5 becomes 1500 microseconds after
    // the epoch.
    EXPECT_EQ(AgentRecord::fromJson(Json::parse(R"({"pid":1,"sessionId":"s","startedAt":1.5})"))->startedAt,
              test::at("1970-01-01T00:00:00.001500Z"));
    EXPECT_EQ(AgentRecord::fromJson(Json::parse(R"({"pid":"1","sessionId":"s"})")), std::nullopt);
    EXPECT_EQ(AgentRecord::fromJson(Json::parse(R"({"pid":1.5,"sessionId":"s"})")), std::nullopt);
    EXPECT_EQ(AgentRecord::fromJson(Json::parse(R"({"pid":1})")), std::nullopt);
    // A number too large for a date costs only the date, not the record.
    EXPECT_EQ(AgentRecord::fromJson(Json::parse(R"({"pid":1,"sessionId":"s","startedAt":1e300})"))->startedAt, std::nullopt);
    EXPECT_TRUE(AgentRecord::fromJson(Json::parse(R"({"pid":1,"sessionId":"s","entrypoint":"claude-desktop"})"))->desktopSession());
}

// The name is the last path component in upper case, cut at the first ".vell-"; the digits right
// after it become the intent number, so "3b" gives 3 and "next" gives none. The sharp s grows to
// SS, which a byte by byte conversion could not do.
TEST(AgentRecord, ProjectNames) {
    std::pair<const char*, const char*> cases[] = {
        {"/Users/dev/atlas", "ATLAS"},
        {"/Users/dev/atlas/", "ATLAS"},
        {"/Users/dev/atlas.vell-12", "ATLAS \u00B7 INTENT 12"},
        {"/Users/dev/web.vell-3b", "WEB \u00B7 INTENT 3"},
        {"/Users/dev/web.vell-next", "WEB \u00B7 INTENT "},
        {"/Users/dev/a.vell-1.vell-2", "A \u00B7 INTENT 1"},
        {"/Users/dev/.vell-4", " \u00B7 INTENT 4"},
        {"/Users/dev/stra\u00DFe", "STRASSE"},
        {"/", "/"},
        {"", ""},
    };
    for (auto [cwd, name] : cases) EXPECT_EQ(AgentRecord::projectName(cwd), name) << cwd;
}

TEST(AgentRecord, NumberedLabels) {
    auto t = [](const char* iso) { return std::optional<Date>(test::at(iso)); };
    std::vector<AgentRecord::Agent> agents = {{501, "ATLAS", t("2025-01-01T10:05:00.000Z")},
                                              {502, "ATLAS", t("2025-01-01T10:00:00.000Z")},
                                              {503, "ATLAS", std::nullopt},
                                              {504, "WEB", t("2025-01-01T10:10:00.000Z")}};
    // Labels already given are kept, so 502 stays SCOUT. The others are numbered by start time
    // with undated agents last: 501 gets the plain name and 503 the 2. The label of 999 is dropped
    // because that agent is not in the list.
    EXPECT_EQ(AgentRecord::numbered(agents, {{502, "SCOUT"}, {999, "OLD"}}),
              (std::map<std::int64_t, std::string>{{501, "ATLAS"}, {502, "SCOUT"}, {503, "ATLAS\u00B72"}, {504, "WEB"}}));
    std::vector<AgentRecord::Agent> three = {{7, "ATLAS", std::nullopt},
                                             {9, "ATLAS", t("2025-01-01T10:00:00.000Z")},
                                             {8, "ATLAS", t("2025-01-01T09:00:00.000Z")}};
    // Agent 7 holds number 2, so 8, the earliest, takes the plain name and 9 skips to 3.
    EXPECT_EQ(AgentRecord::numbered(three, {{7, "ATLAS\u00B72"}}),
              (std::map<std::int64_t, std::string>{{7, "ATLAS\u00B72"}, {8, "ATLAS"}, {9, "ATLAS\u00B73"}}));
    // Equal start times are ordered by pid, which keeps the labels independent of the order of the
    // list.
    std::vector<AgentRecord::Agent> tie = {{5, "P", t("2025-01-01T09:00:00.000Z")}, {4, "P", t("2025-01-01T09:00:00.000Z")}};
    EXPECT_EQ(AgentRecord::numbered(tie, {}), (std::map<std::int64_t, std::string>{{4, "P"}, {5, "P\u00B72"}}));
    EXPECT_TRUE(AgentRecord::numbered({}, {{1, "X"}}).empty());
}

// Slashes and dots of the working directory become hyphens, while the home directory is used as it
// stands, so its trailing slash shows up doubled. The session id becomes the file name and may
// hold only ASCII letters, digits and hyphens; otherwise there is no path.
TEST(AgentRecord, TranscriptPathsOnlyForPlainSessionIds) {
    EXPECT_EQ(AgentRecord::transcriptPath("/Users/dev", "/Users/dev/atlas.app", "5f0c"),
              "/Users/dev/.claude/projects/-Users-dev-atlas-app/5f0c.jsonl");
    EXPECT_EQ(AgentRecord::transcriptPath("/Users/dev/", "/a", "5f0c-AB-9"), "/Users/dev//.claude/projects/-a/5f0c-AB-9.jsonl");
    for (const char* bad : {"../../etc/passwd", "a/b", "", "a.b", "a b", "\u00e9"})
        EXPECT_EQ(AgentRecord::transcriptPath("/h", "/a", bad), std::nullopt) << bad;
    // Reading the record does not check the id; the rule applies when the path is asked for.
    auto r = AgentRecord::fromJson(Json::parse(R"({"pid":1,"sessionId":"../x","cwd":"/a"})"));
    EXPECT_EQ(r->transcriptPath("/h"), std::nullopt);
}

}  // namespace
}  // namespace vorn
