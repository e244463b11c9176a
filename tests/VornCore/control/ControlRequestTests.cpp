/*
 * Follows a control request through its three steps: framing decides from the bytes so far whether
 * to wait, go on or give up, parse turns the complete text into a command with arguments, and
 * reply writes the answer as one line of JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/control/ControlRequest.h"

namespace vorn {
namespace {

using ControlRequest::Framing;

TEST(ControlRequest, FramingTable) {
    struct Case {
        std::string bytes;
        Framing framing;
    };
    // Text that could still grow into valid JSON is incomplete, such as "tru", while "hello" can
    // no longer become valid and fails at once. A line break completes the request even inside an
    // open string, so complete does not promise that parse will succeed.
    const Case cases[] = {
        {"", Framing::incomplete},
        {"  ", Framing::incomplete},
        {"{\"cmd\":", Framing::incomplete},
        {"{\"cmd\":\"sta", Framing::incomplete},
        {"{\"cmd\":\"status\"}", Framing::complete},
        {"{\"cmd\":\"status\"}  ", Framing::complete},
        {"[1,2", Framing::incomplete},
        {"{\"cmd\" 1", Framing::invalid},
        {"}", Framing::invalid},
        {"hello", Framing::invalid},
        {"tru", Framing::incomplete},
        {"not json\n", Framing::complete},  // a line ends the request either way
        {"{\"cmd\":\"a\nb\"}", Framing::complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ControlRequest::framing(c.bytes), c.framing);
    }
}

TEST(ControlRequest, ParseTable) {
    struct Case {
        std::string bytes;
        std::optional<ControlRequest::Request> request;
    };
    // One argument that is not a string empties the whole list: ["2",3] gives no arguments, not
    // "2". A missing or non-string cmd refuses the request.
    const Case cases[] = {
        {R"({"cmd":"status"})", ControlRequest::Request{"status", {}}},
        {R"({"cmd":"workspace","args":["2"],"extra":1})", ControlRequest::Request{"workspace", {"2"}}},
        {R"({"cmd":"workspace","args":[2]})", ControlRequest::Request{"workspace", {}}},
        {R"({"cmd":"workspace","args":["2",3]})", ControlRequest::Request{"workspace", {}}},
        {R"({"cmd":"workspace","args":"2"})", ControlRequest::Request{"workspace", {}}},
        {R"(["status"])", std::nullopt},
        {R"("status")", std::nullopt},
        {R"({"args":["x"]})", std::nullopt},
        {R"({"cmd":5})", std::nullopt},
        {"{\"cmd\":", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto parsed = ControlRequest::parse(c.bytes);
        if (c.request) {
            ASSERT_TRUE(parsed);
            EXPECT_EQ(*parsed, *c.request);
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error(), "bad request");
        }
    }
}

TEST(ControlRequest, ReplyIsOneLineAndSurvivesBrokenText) {
    EXPECT_EQ(ControlRequest::reply(true, 0, "ok"), "{\"ok\":true,\"code\":0,\"data\":\"ok\"}\n");
    // 0xC3 opens a two-byte UTF-8 sequence that never ends here; it must come out as U+FFFD,
    // because nlohmann's dump throws on invalid UTF-8 by default.
    std::string broken = ControlRequest::reply(false, 2, std::string("bad \xC3"));
    auto parsed = nlohmann::json::parse(broken, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["data"], "bad \xEF\xBF\xBD");
}

}  // namespace
}  // namespace vorn
