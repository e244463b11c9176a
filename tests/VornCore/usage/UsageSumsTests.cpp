// The local sums of the usage meters: grok's costs and tokens from Drane records, and the Claude
// estimate from transcripts with its weights, totals, baseline and the one count per message.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "VornCore/usage/ClaudeLocal.h"
#include "VornCore/usage/GrokUsage.h"
#include "VornCore/usage/VornTime.h"

namespace vorn {
namespace {

const double kNow = *VornTime::parse("2025-06-10T12:00:00Z");

std::string stamp(double secondsBefore) {
    const long long t = (long long)(kNow - secondsBefore);
    const time_t tt = t;
    struct tm g {};
    gmtime_r(&tt, &g);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &g);
    return buf;
}

std::string turn(const char* provider, std::optional<double> ago, double cost, const char* model = nullptr,
                 const char* basis = nullptr) {
    std::string line = fmt::format(R"({{"type":"turn_complete","provider":"{}","cost_usd":{},)", provider, cost);
    if (ago) line += fmt::format(R"("ts":"{}",)", stamp(*ago));
    if (model) line += fmt::format(R"("model":"{}",)", model);
    if (basis) line += fmt::format(R"("cost_basis":"{}",)", basis);
    return line + R"("usage":{"input_tokens":10,"output_tokens":5,"reasoning_output_tokens":1}})" + "\n";
}

TEST(GrokUsageSums, WindowsNoteAndReasons) {
    GrokUsage usage(kNow);
    usage.addRecord(turn("xai", 3600, 1.5, "beta") + turn("xai", 30 * 3600, 2.0, "alpha", "list price") +
                    turn("xai", std::nullopt, 9) + turn("xai", 100, 0.25, nullptr, "later basis") +
                    turn("anthropic", 10, 100) + "{\"type\":\"turn_complete\",\"provider\":\"xai\",\"ts\":" /* cut short */);
    auto s = usage.status(true);
    ASSERT_TRUE(s.detected);
    ASSERT_EQ(s.windows.size(), 3u);
    EXPECT_DOUBLE_EQ(s.windows[0].used, 1.75) << "the 30-hour turn stays out of 24H";
    EXPECT_DOUBLE_EQ(s.windows[1].used, 3.75);
    EXPECT_EQ(s.windows[2].used, 48);
    EXPECT_EQ(s.windows[0].unit, "USD");
    EXPECT_EQ(s.windows[2].unit, "tok");
    EXPECT_EQ(s.note, "3 turns \u00b7 alpha, beta \u00b7 list price");

    GrokUsage noModels(kNow);
    noModels.addRecord(turn("xai", 10, 1));
    EXPECT_EQ(noModels.status(true).note, "1 turns \u00b7 ");

    GrokUsage other(kNow);
    other.addRecord(turn("anthropic", 10, 1));
    EXPECT_EQ(other.status(true).reason, "drane records found, none routed to xai");
    GrokUsage old(kNow);
    old.addRecord(turn("xai", 8 * 86400, 1));
    EXPECT_EQ(old.status(true).reason, "no xai turns in the last 7 days");
    EXPECT_EQ(GrokUsage(kNow).status(false).reason, "no drane session records found");
}

std::string usageLine(double ago, double in, double out, double read, double create, const char* id = nullptr,
                      const char* request = nullptr) {
    std::string message = fmt::format(
        R"("usage":{{"input_tokens":{},"output_tokens":{},"cache_read_input_tokens":{},"cache_creation_input_tokens":{}}})", in, out,
        read, create);
    if (id) message = fmt::format(R"("id":"{}",)", id) + message;
    std::string line = fmt::format(R"({{"timestamp":"{}","message":{{{}}})", stamp(ago), message);
    if (request) line += fmt::format(R"(,"requestId":"{}")", request);
    return line + "}\n";
}

TEST(ClaudeLocalEstimate, WeightsTotalsAndOneCountPerMessage) {
    EXPECT_EQ(ClaudeLocal::weight(1000, 200, 10'000, 800), 3200);
    ClaudeLocal estimate(kNow);
    estimate.addTranscript(usageLine(60, 1000, 200, 10'000, 800) +          // 3,200 in 5H
                           usageLine(5.5 * 3600, 100, 0, 0, 0) +            // week only
                           usageLine(8 * 86400, 5000, 0, 0, 0) +            // older than the week
                           usageLine(-600, 10, 0, 0, 0) +                   // ahead of now: both totals
                           usageLine(120, 7, 0, 0, 0, "msg_1", "req_1") +   // three blocks of one message
                           usageLine(120, 7, 0, 0, 0, "msg_1", "req_1") + usageLine(120, 7, 0, 0, 0, "msg_1", "req_1") +
                           usageLine(120, 7, 0, 0, 0, "msg_1", "req_2") +   // another request: counted
                           // A message as the agent writes it: every block repeats the usage so far,
                           // the last one with the final output count.
                           usageLine(90, 5, 1, 0, 0, "msg_2", "req_3") + usageLine(90, 5, 1, 0, 0, "msg_2", "req_3") +
                           usageLine(90, 5, 300, 0, 0, "msg_2", "req_3") +
                           "{\"timestamp\":\"x\",\"message\":{\"usage\":{}}}\n" + "not json \"usage\"\n");
    // The same message in another transcript (a resumed conversation) is still one message.
    estimate.addTranscript(usageLine(90, 5, 300, 0, 0, "msg_2", "req_3"));
    EXPECT_DOUBLE_EQ(estimate.fiveHourTotal(), 3200 + 10 + 14 + 305);
    EXPECT_DOUBLE_EQ(estimate.weekTotal(), 3200 + 100 + 10 + 14 + 305);
    EXPECT_EQ(estimate.transcripts(), 2);
}

TEST(ClaudeLocalEstimate, BaselineAndNote) {
    EXPECT_EQ(ClaudeLocal::baseline({}), std::nullopt);
    EXPECT_EQ(ClaudeLocal::baseline({{50, 7}}), 7) << "one active hour: every sum holding it is equal";
    // Sums 1, 2, 3, 4, five of each (hours far enough apart that no window holds two): the upper middle.
    EXPECT_EQ(ClaudeLocal::baseline({{0, 1}, {10, 2}, {20, 3}, {30, 4}}), 3);
    EXPECT_EQ(ClaudeLocal::baseline({{200, 9}}), std::nullopt) << "hours past the week never count";

    ClaudeLocal estimate(kNow);
    estimate.addTranscript(usageLine(60, 100, 0, 0, 0));
    auto noCap = estimate.status(std::nullopt, std::nullopt, std::string("live unavailable: no response"));
    ASSERT_TRUE(noCap.detected);
    EXPECT_EQ(noCap.note, "live unavailable: no response \u00b7 1 transcripts \u00b7 local estimate, not plan %");
    EXPECT_EQ(noCap.windows[0].name, "5H");
    EXPECT_EQ(noCap.windows[0].baseline, 100);
    EXPECT_EQ(noCap.windows[1].name, "WEEK");
    auto capped = estimate.status(5000, 9000, std::nullopt);
    EXPECT_EQ(capped.note, "1 transcripts");
    EXPECT_EQ(capped.windows[0].limit, 5000);
    EXPECT_EQ(capped.windows[1].limit, 9000);
    EXPECT_EQ(ClaudeLocal(kNow).status(std::nullopt, std::nullopt, std::nullopt).reason,
              "no transcripts touched in the last 7 days");
}

}  // namespace
}  // namespace vorn
