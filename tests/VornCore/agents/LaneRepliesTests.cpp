// What a lane client takes from the frames of one read, and the texts of its refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/LaneReplies.h"

namespace vorn {
namespace {

using nlohmann::json;

TermZera::Frame frame(uint8_t type, std::string_view payload) {
    return {type, Bytes(payload.begin(), payload.end())};
}

TEST(LaneReplies, ReadCollectsInFrameOrder) {
    // Event texts, refusals and the role are gathered side by side. A later grant replaces an
    // earlier one, so viewer becomes driver, and j frames that aren't JSON objects are passed over
    // without ending the read.
    auto read = LaneReplies::read({
        frame('e', R"({"kind":"a"})"),
        frame('j', R"({"op":"refused","of":"say","reason":"busy"})"),
        frame('o', "terminal bytes"),
        frame('j', R"({"op":"granted","role":"viewer"})"),
        frame('j', R"({"op":"refused","of":1,"reason":{"x":true}})"),
        frame('j', R"({"op":"granted","role":"driver"})"),
        frame('j', R"({"op":"granted","role":"king"})"),
        frame('j', "[1]"),
        frame('j', "not json"),
        frame('e', "bad \xff byte"),
    });
    // The byte that isn't valid UTF-8 is replaced by U+FFFD, so the event survives. In refusals,
    // text appears without quotes and other values appear as JSON.
    EXPECT_EQ(read.events, (std::vector<std::string>{R"({"kind":"a"})", "bad \xef\xbf\xbd byte"}));
    EXPECT_EQ(read.refusals, (std::vector<std::string>{"say refused: busy", "1 refused: {\"x\":true}"}));
    EXPECT_EQ(read.role, LobbyRole::driver);  // the unknown role after it changes nothing
    // An unhandled op and an unhandled frame type leave nothing behind, so a caller can test for
    // empty.
    EXPECT_TRUE(LaneReplies::read({frame('j', R"({"op":"status"})"), frame('i', "x")}).empty());
}

TEST(LaneReplies, Texts) {
    EXPECT_EQ(LaneReplies::refusalText(json{{"op", "refused"}}), "op refused: no reason");
    EXPECT_EQ(LaneReplies::localRefusal(json{{"op", "say"}}, std::nullopt, "studio"),
              "say refused: no role granted yet on studio is read-only");
    EXPECT_EQ(LaneReplies::localRefusal(json{{"text", "x"}}, LobbyRole::viewer, "studio"),
              "op refused: viewer on studio is read-only");
    EXPECT_EQ(LaneReplies::remoteError("{\"error\":\"not allowed\"}\n"), "not allowed");
    EXPECT_FALSE(LaneReplies::remoteError("{\"error\":3}"));
    EXPECT_FALSE(LaneReplies::remoteError("j\0\0\0\2{}"));
    EXPECT_FALSE(LaneReplies::remoteError("{\"err"));
}

}  // namespace
}  // namespace vorn
