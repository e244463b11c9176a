#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/ApiError.h"

namespace vorn {
namespace {

// The shapes the CLI's api_error rows come in: the API's own error one or two objects deep, the
// CLI's message with the cause of a failed connection, a bare error text, and rows without the retry
// figures.
TEST(ApiError, RetryLineAndReasonOfEachShape) {
    struct Case {
        const char* row;
        const char* line;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {R"({"type":"system","subtype":"api_error","retryAttempt":3,"maxRetries":10,"retryInMs":8263.5,
             "error":{"status":529,"error":{"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}}})",
         "API ERROR \u00B7 retry 3/10 in 8.3 s", "529 \u00B7 Overloaded"},
        {R"({"type":"system","subtype":"api_error","retryAttempt":1,"maxRetries":10,"retryInMs":0,
             "error":{"message":"Connection error.\nat fetch","cause":{"code":"ECONNREFUSED","path":"https://api"}}})",
         "API ERROR \u00B7 retry 1/10 in 0 ms", "Connection error. \u00B7 ECONNREFUSED"},
        {R"({"type":"system","subtype":"api_error","retryAttempt":2,"error":{"status":401,"message":"Invalid API key"}})",
         "API ERROR \u00B7 retry 2", "401 \u00B7 Invalid API key"},
        {R"({"type":"system","subtype":"api_error","cause":{"code":"FailedToOpenSocket"},"error":{}})", "API ERROR",
         "FailedToOpenSocket"},
        {R"({"type":"system","subtype":"api_error","error":"socket hang up"})", "API ERROR", "socket hang up"},
        // Figures of the wrong kind are left out; a wait without an attempt is not shown.
        {R"({"type":"system","subtype":"api_error","retryAttempt":"3","maxRetries":-1,"retryInMs":500})", "API ERROR",
         std::nullopt},
        {R"({"type":"system","subtype":"api_error","retryAttempt":4,"maxRetries":0,"retryInMs":"soon","error":7})",
         "API ERROR \u00B7 retry 4", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto notice = ApiError::fromRow(Json::parse(c.row));
        ASSERT_TRUE(notice) << c.row;
        EXPECT_EQ(notice->line, c.line) << c.row;
        EXPECT_EQ(notice->reason, c.reason) << c.row;
    }
    // The wait as the row gives it, rounded to what a reader takes in: milliseconds under a second,
    // tenths under ten seconds, whole seconds beyond.
    const std::pair<const char*, const char*> waits[] = {
        {"530", "530 ms"}, {"0.4", "0 ms"}, {"999.4", "999 ms"}, {"999.6", "1 s"},  {"1000", "1 s"},
        {"1049", "1 s"},   {"1050", "1.1 s"}, {"4960", "5 s"}, {"9940", "9.9 s"}, {"9960", "10 s"},
        {"12400", "12 s"}, {"61500", "62 s"},
    };
    for (const auto& [ms, shown] : waits) {
        const auto row = std::string(R"({"type":"system","subtype":"api_error","retryAttempt":2,"maxRetries":10,"retryInMs":)") + ms + "}";
        EXPECT_EQ(ApiError::fromRow(Json::parse(row))->line, std::string("API ERROR \u00B7 retry 2/10 in ") + shown) << ms;
    }
    EXPECT_EQ(ApiError::oneLine({"API ERROR \u00B7 retry 3/10 in 8 s", "529 \u00B7 Overloaded"}),
              "API ERROR \u00B7 retry 3/10 in 8 s \u00B7 529 \u00B7 Overloaded");
    for (const char* other : {R"({"type":"system","subtype":"compact_boundary"})", R"({"type":"api_error"})",
                              R"({"type":"assistant","subtype":"api_error"})", R"({"subtype":"api_error"})"})
        EXPECT_EQ(ApiError::fromRow(Json::parse(other)), std::nullopt) << other;
}

}  // namespace
}  // namespace vorn
