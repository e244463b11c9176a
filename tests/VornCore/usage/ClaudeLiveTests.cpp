// The live Claude reading's pure parts: credentials in their forms, the keychain tool's exit
// statuses, and the usage reply in both its forms.
#include <gtest/gtest.h>

#include "VornCore/usage/ClaudeLive.h"
#include "VornCore/usage/VornTime.h"

namespace vorn {
namespace {

TEST(ClaudeLiveCredential, Forms) {
    struct Case {
        const char* credential;
        const char* token;    // empty: refused
        const char* failure;  // when refused
    };
    const Case cases[] = {
        {"sk-ant-oat01-abc\n", "sk-ant-oat01-abc", ""},
        {"  \n", "", "empty credential"},
        {"{\"claudeAiOauth\":{\"accessToken\":\"A\",\"refreshToken\":\"R\"}}", "A", ""},
        {"{\"claudeAiOauth\":{\"accessToken\":\"\"},\"accessToken\":\"B\"}", "B", ""},
        {"{\"access_token\":\"C\"}", "C", ""},
        {"{\"token\":\"\"}", "", "credential carries no access token"},
        {"{\"token\":7}", "", "credential carries no access token"},
        {"{not json", "", "credential is not readable JSON"},
        {"{\"claudeAiOauth\":\"flat\",\"token\":\"D\"}", "D", ""},
    };
    for (const auto& c : cases) {
        auto got = ClaudeLive::token(c.credential);
        if (*c.token) {
            ASSERT_TRUE(got) << c.credential;
            EXPECT_EQ(*got, c.token);
        } else {
            ASSERT_FALSE(got) << c.credential;
            EXPECT_EQ(got.error(), c.failure);
        }
    }
}

TEST(ClaudeLiveCredential, SecurityExitsAndStatuses) {
    EXPECT_EQ(ClaudeLive::securityFailure(0), std::nullopt);
    EXPECT_EQ(ClaudeLive::securityFailure(44), "no Claude Code credential in the Keychain");
    EXPECT_EQ(ClaudeLive::securityFailure(36), "Keychain refused without a prompt (locked?)");
    EXPECT_EQ(ClaudeLive::securityFailure(9), "Keychain read failed (security exit 9)");
    EXPECT_EQ(ClaudeLive::statusFailure(401), "token rejected (401) \u2014 run `claude` once to refresh it");
    EXPECT_EQ(ClaudeLive::statusFailure(500), "usage endpoint returned 500");
}

std::vector<std::string> names(const ClaudeLive::Reading& r) {
    std::vector<std::string> out;
    for (const auto& w : r.windows) out.push_back(w.name);
    return out;
}

TEST(ClaudeLiveReply, LimitsForm) {
    auto r = ClaudeLive::windows(R"({"limits":[
        {"kind":"session","percent":37,"resets_at":"2025-06-01T10:00:00Z","is_active":true},
        {"kind":"weekly_scoped","percent":12.5,"scope":{"model":{"display_name":"Opus"}}},
        {"kind":"weekly_scoped","percent":1},
        {"kind":"weekly_all","percent":3},
        {"kind":"monthly","percent":4},
        {"kind":"monthly","percent":5,"scope":{"model":{"display_name":"Sonnet"}}},
        {"percent":6},
        {"kind":"session"}],
      "extra_usage":{"credits_ever_enabled":true,"is_enabled":false,"utilization":12}})");
    EXPECT_EQ(names(r), (std::vector<std::string>{"5H", "WEEK \u00b7 OPUS", "WEEK \u00b7 SCOPED", "WEEK \u00b7 ALL", "MONTHLY",
                                                  "MONTHLY \u00b7 SONNET", "LIMIT", "EXTRA \u00b7 OFF"}));
    EXPECT_EQ(r.note, "live from Anthropic \u00b7 real plan limits");
    ASSERT_FALSE(r.windows.empty());
    EXPECT_EQ(r.windows[0].used, 37);
    EXPECT_EQ(r.windows[0].limit, 100);
    EXPECT_EQ(r.windows[0].unit, "%");
    EXPECT_TRUE(r.windows[0].active);
    EXPECT_EQ(r.windows[0].resetsAt, VornTime::parse("2025-06-01T10:00:00Z"));
    EXPECT_FALSE(r.windows[1].active);
    EXPECT_EQ(r.windows.back().used, 12);

    auto on = ClaudeLive::windows(
        R"({"limits":[{"kind":"session","percent":1}],"extra_usage":{"credits_ever_enabled":true,"is_enabled":true,"utilization":3}})");
    EXPECT_EQ(names(on), (std::vector<std::string>{"5H", "EXTRA USAGE"}));
}

TEST(ClaudeLiveReply, SecondFormAndFailures) {
    auto second = ClaudeLive::windows(R"({"limits":[],"extra_usage":{"credits_ever_enabled":true,"utilization":9},
        "five_hour":{"utilization":42,"resets_at":"2025-06-01T10:00:00.5Z"},"seven_day":{"utilization":"x"},
        "seven_day_opus":{"utilization":7}})");
    EXPECT_EQ(names(second), (std::vector<std::string>{"5H", "WEEK\u00b7OPUS"}));
    EXPECT_EQ(second.windows[0].resetsAt, VornTime::parse("2025-06-01T10:00:00.5Z"));
    auto noPercent = ClaudeLive::windows(R"({"limits":[{"kind":"session"}],"seven_day":{"utilization":5}})");
    EXPECT_EQ(names(noPercent), (std::vector<std::string>{"WEEK"}));
    const std::pair<const char*, const char*> failures[] = {
        {"[1,2]", "unreadable response"},
        {"", "unreadable response"},
        {"{}", "response carried no utilization fields"},
        {R"({"limits":"many","five_hour":[]})", "response carried no utilization fields"},
    };
    for (const auto& [body, note] : failures) {
        auto r = ClaudeLive::windows(body);
        EXPECT_TRUE(r.windows.empty()) << body;
        EXPECT_EQ(r.note, note) << body;
    }
}

}  // namespace
}  // namespace vorn
