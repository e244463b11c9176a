// The agent CLI version link, the session-analysis brief, and the time-stamp form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/ClaudeVersion.h"
#include "VornCore/transcripts/TrovelBrief.h"

namespace vorn {
namespace {

// The version is the last path component of the link's target, after trailing slashes are dropped.
// It must look like a version: a target ending in "claude" gives nullopt, as do an empty target
// and a missing link.
TEST(ClaudeVersion, InstalledFromTheLauncherLink) {
    EXPECT_EQ(ClaudeVersion::launcherLink("/home/u"), "/home/u/.local/bin/claude");
    struct Case {
        std::optional<std::string_view> target;
        std::optional<std::string> version;
    } cases[] = {{"/opt/claude/versions/2.1.31", "2.1.31"},
                 {"/opt/claude/versions/2.1.31//", "2.1.31"},
                 {"2.0.7", "2.0.7"},
                 {"../share/claude/claude", std::nullopt},
                 {"", std::nullopt},
                 {std::nullopt, std::nullopt}};
    // The target is streamed on failure because all cases share this one line.
    for (const auto& c : cases) EXPECT_EQ(ClaudeVersion::installed(c.target), c.version) << c.target.value_or("<none>");
}

TEST(ClaudeVersion, PartsAndComparison) {
    using P = std::vector<std::int64_t>;
    // Empty pieces between dots are dropped, so ".2..1." reads as 2 and 1. At least two numbers
    // are needed, and one piece that is not a number, such as "0-beta", rejects the whole version.
    EXPECT_EQ(ClaudeVersion::parts("2.1.31"), (P{2, 1, 31}));
    EXPECT_EQ(ClaudeVersion::parts(".2..1."), (P{2, 1}));
    EXPECT_EQ(ClaudeVersion::parts("2"), std::nullopt);
    EXPECT_EQ(ClaudeVersion::parts("2.1.0-beta"), std::nullopt);
    // Parts compare as numbers, so 2.1.9 is older than 2.1.10, and a missing part counts as 0,
    // which makes 2.1 equal to 2.1.0. If either side is missing or unreadable the answer is false,
    // so an unknown version is never reported as older.
    struct Case {
        std::optional<std::string_view> a, b;
        bool older;
    } cases[] = {{"2.1", "2.1.0", false},   {"2.1.0", "2.1", false},  {"2.1.9", "2.1.10", true},
                 {"2.2.0", "2.1.99", false}, {std::nullopt, "2.1", false}, {"2.0", "x.y", false}, {"1.9", "2.0", true}};
    for (const auto& c : cases) EXPECT_EQ(ClaudeVersion::isOlder(c.a, c.b), c.older);
}

// A bad element is dropped on its own: the working-set entry without a path, the slow command
// without a command and the warning without a code all vanish while their neighbours stay. Missing
// details get defaults, such as a coverage of 0 for "b.c". Caveats of other severities are left
// out.
TEST(TrovelBrief, ReadsTheBriefFieldByField) {
    auto brief = TrovelBrief::parse(R"({"brief":{"project":"atlas","diagnosis":{"code":"D2","detail":"thrash"},
        "baseline":{"sessions":12.0},"working_set":[{"path":"a.c","coverage_pct":41.5},{"coverage_pct":3},{"path":"b.c"}],
        "working_set_total":9,"traps_total":2,"slow_commands":[{"command":"make","median_duration_ms":1200,"occurrences":4},{"x":1}],
        "caveats":[{"severity":"info","code":"I1"},{"severity":"warning","code":"W1","detail":"d"},{"severity":"warning"},
                   {"severity":"warning","code":"W2"}]}})");
    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->diagnosis, "D2");
    EXPECT_EQ(brief->sessions, 12);
    EXPECT_EQ(brief->workingSet, (std::vector<TrovelBrief::File>{{"a.c", 41.5}, {"b.c", 0}}));
    EXPECT_EQ(brief->workingSetTotal, 9);
    EXPECT_EQ(brief->slow, (std::vector<TrovelBrief::Slow>{{"make", 1200, 4}}));
    EXPECT_EQ(brief->warnings, (std::vector<TrovelBrief::Caveat>{{"W1", "d"}, {"W2", ""}}));

    // A count must be whole: 12.0 above reads as 12, but 12.5 falls back to 0. An array holding
    // something other than objects is rejected entirely, so the string "s" also costs the valid
    // entry "a".
    auto bare = TrovelBrief::parse(R"({"brief":{"project":"p","baseline":{"sessions":12.5},"working_set":[{"path":"a"},"s"]}})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->diagnosis, "\u2014");
    EXPECT_EQ(bare->sessions, 0);
    EXPECT_TRUE(bare->workingSet.empty());
    // The one thing a brief cannot do without is a "project" that is a string; otherwise there is
    // no result at all.
    for (const char* bad : {"[1]", "{}", R"({"brief":{}})", R"({"brief":{"project":3}})", "not json", ""})
        EXPECT_EQ(TrovelBrief::parse(bad), std::nullopt) << bad;
}

// The fraction, the "T" and a zone are all required, and nothing may follow the zone. Offsets are
// folded into UTC, so 11:30 at +02:00 equals 09:30Z. The day is checked against the calendar:
// February 29 passes in 2024 and fails in 2025.
TEST(IsoDate, OneFormWithFractionalSeconds) {
    EXPECT_EQ(IsoDate::milliseconds(*IsoDate::parse("2025-06-01T09:30:12.345Z")), 1748770212345);
    EXPECT_EQ(IsoDate::parse("2025-06-01T11:30:12.345+02:00"), IsoDate::parse("2025-06-01T09:30:12.345Z"));
    EXPECT_EQ(IsoDate::parse("2024-02-29T00:00:00.5-00:30"), IsoDate::parse("2024-02-29T00:30:00.500Z"));
    for (const char* bad : {"2025-06-01T09:30:12Z", "2025-06-01 09:30:12.3Z", "2025-06-01T09:30:12.3", "2025-02-29T00:00:00.1Z",
                            "2025-13-01T00:00:00.1Z", "2025-06-01T24:00:00.1Z", "2025-06-01T09:30:12.3Zjunk", ""})
        EXPECT_EQ(IsoDate::parse(bad), std::nullopt) << bad;
}

// The accepted range is that of a signed 64-bit count of nanoseconds around 1970. The check has to
// apply after the offset: 23:47:16.854 fits with "Z", but with -00:01 it lies a minute later in
// UTC and is refused.
TEST(IsoDate, StampsTheClockCannotHoldAreRefusedNotWrapped) {
    struct Case {
        const char* text;
        std::optional<long long> ms;
    } cases[] = {
        {"2262-04-11T23:47:16.854Z", 9223372036854},    // the clock's last whole millisecond
        {"2262-04-11T23:47:16.854-00:01", std::nullopt},  // one minute later in UTC
        {"2262-04-12T00:00:00.000Z", std::nullopt},
        {"4050-06-01T00:00:00.000Z", std::nullopt},
        {"9999-12-31T23:59:59.999+23:59", std::nullopt},
        {"1677-09-21T00:12:44.000Z", -9223372036000},
        {"1677-09-21T00:12:43.000Z", std::nullopt},
        {"0000-01-01T00:00:00.000Z", std::nullopt},
    };
    for (const auto& c : cases) {
        auto date = IsoDate::parse(c.text);
        // The date is unwrapped only when parsing succeeded, so refused stamps compare as nullopt.
        EXPECT_EQ(date ? std::optional<long long>(IsoDate::milliseconds(*date)) : std::nullopt, c.ms) << c.text;
    }
}

}  // namespace
}  // namespace vorn
