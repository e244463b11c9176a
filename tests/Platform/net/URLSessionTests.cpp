/*
 * Runs URLSession against an HTTP server on loopback that gives out scripted answers in order and
 * keeps the requests it saw. Requests go either through dataTask, which completes on another
 * thread, or through perform, which returns the result directly. An HTTP status such as 202 or 302
 * arrives as a response, while a transfer that could not be made or completed arrives as an error
 * without one.
 */
#include <gtest/gtest.h>

#include <future>

#include "Platform/net/URLSession.h"
#include "support/LoopbackHTTPServer.h"

namespace vorn {
namespace {

// Turns the asynchronous dataTask into a blocking call. The completion refers to the promise on
// this stack frame, so the function must stay here until the result is set, which future.get()
// ensures; a completion that never ran would block the test for good.
URLTaskResult fetch(URLSession& session, URLRequest request) {
    std::promise<URLTaskResult> done;
    auto future = done.get_future();
    session.dataTask(std::move(request), [&done](URLTaskResult r) { done.set_value(std::move(r)); });
    return future.get();
}

TEST(URLSession, SendsMethodHeadersBodyAndCacheBypassOffTheCallingThread) {
    test::LoopbackHTTPServer server;
    server.script({202, "accepted"});
    URLSession session("vorn.test.session");
    URLRequest request;
    request.url = server.url("/feed?x=1");
    request.method = "PUT";
    request.headers["X-Token"] = "abc";
    request.body = std::string("{\"a\":1}");
    request.ignoreCache = true;
    std::thread::id caller = std::this_thread::get_id(), completed;
    std::promise<URLTaskResult> done;
    auto future = done.get_future();
    session.dataTask(request, [&](URLTaskResult r) {
        // Stored before the promise is set, so the calling thread can read it after future.get()
        // without a race.
        completed = std::this_thread::get_id();
        done.set_value(std::move(r));
    });
    URLTaskResult result = future.get();
    EXPECT_NE(completed, caller);
    ASSERT_TRUE(result.response);
    EXPECT_EQ(result.response->status, 202);
    EXPECT_EQ(result.response->body, "accepted");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].path, "/feed?x=1");
    // The recorded header names are in lower case, so lookups must use that form whatever the
    // request wrote.
    EXPECT_EQ(seen[0].headers["x-token"], "abc");
    EXPECT_EQ(seen[0].headers["cache-control"], "no-cache");
    EXPECT_EQ(seen[0].body, "{\"a\":1}");
}

TEST(URLSession, ABodyOverTheCapIsATransportError) {
    test::LoopbackHTTPServer server;
    server.script({200, std::string(3000, 'z')});
    server.script({200, std::string(1000, 'z')});
    // The second argument caps bodies for the whole session: 3000 bytes exceed 2048 and fail, and
    // 1000 then pass on the same session, so one failure does not spoil it.
    URLSession session("vorn.test.capped", 2048);
    URLRequest request;
    request.url = server.url("/big");
    auto big = fetch(session, request);
    EXPECT_FALSE(big.response);
    ASSERT_TRUE(big.error);
    auto small = fetch(session, request);
    ASSERT_TRUE(small.response);
    EXPECT_EQ(small.response->body.size(), 1000u);
}

TEST(URLSession, OnlyHttpAndHttpsAreRequested) {
    URLSession session("vorn.test.schemes");
    // Besides foreign schemes, the list has an https URL without a host, text that is no URL, and
    // the empty string; all must end in the same error.
    for (std::string url : {"file:///etc/passwd", "javascript://x", "ftp://example.com/", "https://", "not a url", ""}) {
        URLRequest request;
        request.url = url;
        auto r = session.perform(request);
        EXPECT_FALSE(r.response) << url;
        ASSERT_TRUE(r.error) << url;
        EXPECT_EQ(r.error->description, "unsupported URL") << url;
    }
    EXPECT_TRUE(URLSession::isRequestableURL("https://example.com/feed.json"));
}

TEST(URLSession, RefusedConnectionsAndTimeOutsHaveReadableDescriptions) {
    int port;
    {
        // Borrows a free port and gives it up at the end of the block, so that nothing listens
        // there and the connection is refused.
        test::LoopbackHTTPServer gone;
        port = gone.port();
    }
    URLSession session("vorn.test.errors");
    URLRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    auto r = session.perform(refused);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->description, "Could not connect to the server.");
    test::LoopbackHTTPServer silent;
    silent.script({200, "", 0, true});
    URLRequest slow;
    slow.url = silent.url("/");
    slow.timeoutSeconds = 0.3;
    r = session.perform(slow);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->description, "The request timed out.");
}

TEST(URLSession, CapsByRequestDeclaredLengthsHeadersAndRedirectsReturned) {
    test::LoopbackHTTPServer server;
    URLSession session("vorn.test.guarded");
    struct Case {
        std::size_t cap;
        bool truncate;
        std::optional<std::uint64_t> declared;
        std::optional<std::size_t> body;  // none: the transfer fails
    };
    // The body is always 3000 bytes. A cap of 1000 either cuts it to 1000 or fails the transfer,
    // depending on truncate. A declared limit of 2999 fails it even though the cap of 5000 would
    // allow it, while 3000 passes: both limits are inclusive, as the last case shows for the cap.
    for (const Case& c : {Case{1000, true, std::nullopt, 1000}, Case{1000, false, std::nullopt, std::nullopt},
                          Case{5000, false, 2999, std::nullopt}, Case{5000, false, 3000, 3000},
                          Case{3000, false, std::nullopt, 3000}}) {
        server.script({200, std::string(3000, 'b')});
        URLRequest request;
        request.url = server.url("/body");
        request.bodyCap = c.cap;
        request.truncateOverCap = c.truncate;
        request.declaredLengthCap = c.declared;
        auto r = session.perform(request);
        ASSERT_EQ(r.response.has_value(), c.body.has_value()) << c.cap << " " << c.truncate;
        if (!r.response) continue;
        EXPECT_EQ(r.response->body.size(), *c.body);
        EXPECT_EQ(r.response->truncated, *c.body < 3000);
        // The header keeps the full declared length even when the body was cut to 1000.
        EXPECT_EQ(r.response->headers.at("content-length"), "3000");
    }
    server.scriptRedirect(302, "/elsewhere");
    URLRequest hop;
    hop.url = server.url("/hop");
    hop.followRedirects = false;
    auto r = session.perform(hop);
    ASSERT_TRUE(r.response);
    EXPECT_EQ(r.response->status, 302);
    EXPECT_EQ(r.response->headers.at("location"), "/elsewhere");
    // Five cases plus the hop make six; following the redirect would have added a seventh.
    EXPECT_EQ(server.requests().size(), 6u) << "the redirect was not followed";
}

TEST(URLSession, APinnedAddressIsDialledWithoutResolvingTheName) {
    test::LoopbackHTTPServer server;
    server.script({200, "pinned"});
    URLSession session("vorn.test.pinned");
    URLRequest request;
    // Names under .invalid are reserved never to resolve, so an answer can only come through
    // connectTo. The Host header must still carry the name and port from the URL, not the pinned
    // address.
    request.url = "http://pinned.invalid:" + std::to_string(server.port()) + "/x";
    request.connectTo = "127.0.0.1";
    request.noProxy = true;
    request.idleTimeoutSeconds = 8;
    auto r = session.perform(request);
    ASSERT_TRUE(r.response) << (r.error ? r.error->description : "");
    EXPECT_EQ(r.response->body, "pinned");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers["host"], "pinned.invalid:" + std::to_string(server.port()));
    // The same request without the pin has to fail, which shows that the address made the
    // difference.
    request.connectTo.clear();
    EXPECT_FALSE(session.perform(request).response) << "the name itself does not resolve";
}

}  // namespace
}  // namespace vorn
