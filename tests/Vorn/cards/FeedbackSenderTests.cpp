/*
 * Posts feedback reports to a loopback HTTP server and checks what is sent and what comes back.
 * The fixture turns the callback of Feedback::send into a blocking call, so a test scripts a
 * reply, sends a report and reads either the filed number or a SendError. The empty title bypasses
 * that helper because the moment of its answer is what counts, and the time-out is tried on the
 * session alone.
 */
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "Platform/net/URLSession.h"
#include "Vorn/cards/FeedbackSender.h"
#include "support/LoopbackHTTPServer.h"

namespace vorn {
namespace {

using json = nlohmann::json;
using Feedback::Report;
using Feedback::SendError;

struct FeedbackSend : ::testing::Test {
    test::LoopbackHTTPServer server;
    URLSession session{"vorn.test.feedback"};
    Result<std::string, SendError> send(const Report& report, const std::string& url) {
        std::promise<Result<std::string, SendError>> answer;
        auto future = answer.get_future();
        // The callback refers to a local promise, which holds because future.get() keeps this
        // frame alive until the value is set. A callback that never came would block the test
        // here.
        Feedback::send(report, session, [&answer](Result<std::string, SendError> r) { answer.set_value(std::move(r)); }, url);
        return future.get();
    }
};

TEST_F(FeedbackSend, PostsThePayloadAndReadsTheReply) {
    server.script({201, R"({"issue": {"iid": 42}})"});
    Report report{Feedback::Kind::bug, " Crash on wake ", "details", "Vorn 1.2", std::string("claude")};
    // The number 42, nested under "issue" in the reply, comes back as a string.
    EXPECT_EQ(send(report, server.url("/issue")), std::string("42"));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/issue");
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    json body = json::parse(requests[0].body);
    // The spaces around the title are trimmed before the "[Vorn] " prefix is put on.
    EXPECT_EQ(body["title"], "[Vorn] Crash on wake");
    EXPECT_EQ(body["context"]["userAgent"], "Vorn 1.2 \u00b7 via claude");
}

TEST_F(FeedbackSend, AnEmptyTitleFailsAtOnceWithoutARequest) {
    bool called = false;
    Feedback::send(Report{Feedback::Kind::bug, "  \n ", "b", "Vorn", std::nullopt}, session,
                   [&](Result<std::string, SendError> r) {
                       called = true;
                       EXPECT_EQ(r.error().kind, SendError::Case::emptyTitle);
                   },
                   server.url("/issue"));
    EXPECT_TRUE(called) << "on the caller's thread, before returning";
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FeedbackSend, RefusalsAndTransportFailures) {
    server.script({429, "{}"});
    auto r = send(Report{Feedback::Kind::comment, "t", "b", "Vorn", std::nullopt}, server.url("/issue"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (SendError{SendError::Case::refused, "too many reports just now \u2014 wait a minute"}));
    // A refused connection: nothing listens on a port just released.
    int port;
    {
        // The inner scope ends the server's life, which frees its port before the report is sent
        // there.
        test::LoopbackHTTPServer gone;
        port = gone.port();
    }
    r = send(Report{Feedback::Kind::bug, "t", "b", "Vorn", std::nullopt}, "http://127.0.0.1:" + std::to_string(port) + "/issue");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, SendError::Case::offline);
    EXPECT_FALSE(r.error().description().empty());
}

TEST_F(FeedbackSend, ATimeOutIsOfflineWithItsDescription) {
    server.script({200, "", 0, true});
    URLRequest request;
    request.url = server.url("/issue");
    // The limit is set on a request of the test's own, as the helper takes none; the scripted
    // reply outlasts these 0.3 seconds.
    request.timeoutSeconds = 0.3;
    auto result = session.perform(request);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->description, "The request timed out.");
}

}  // namespace
}  // namespace vorn
