#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quon-zire/lanes/LaneEvents.h"

namespace quon {
namespace {

TranslatedEvent message(const std::string& text) {
    return translated_event(AgentKind::grok, "quon-x", std::string("2026-01-01T00:00:00.000Z"), UserMessage{text});
}

TEST(LaneEventRing, NumbersLinesAndKeepsTheLast2000) {
    LaneEventRing ring;
    auto first = nlohmann::json::parse(ring.add(message("m1")));
    EXPECT_EQ(first["seq"], 1);
    EXPECT_EQ(first["source"], "grok");
    EXPECT_FALSE(first.contains("pending"));
    for (int i = 2; i <= 2500; ++i) ring.add(message("m" + std::to_string(i)));
    EXPECT_EQ(ring.seq(), 2500u);
    auto all = ring.since(0);
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_EQ(nlohmann::json::parse(all.front())["seq"], 501);
    EXPECT_EQ(nlohmann::json::parse(all.front())["content"], "m501");
    EXPECT_EQ(nlohmann::json::parse(all.back())["seq"], 2500);
    auto tail = ring.since(2450);
    ASSERT_EQ(tail.size(), 50u);
    EXPECT_EQ(nlohmann::json::parse(tail.front())["seq"], 2451);
    EXPECT_TRUE(ring.since(2500).empty());
    EXPECT_TRUE(ring.since(9000).empty());
}

TEST(LaneEventRing, PendingObjectOfAPrompt) {
    LaneEventRing ring;
    PromptAttachment prompt;
    prompt.kind = PendingKind::permission;
    prompt.request_id = "r1";
    prompt.answers = {"allow", "deny"};
    auto event = translated_event(AgentKind::claude, "s", std::nullopt, PermissionPrompt{}, prompt);
    auto line = nlohmann::json::parse(ring.add(event));
    EXPECT_EQ(line["pending"], nlohmann::json::parse(R"({"kind":"permission","request_id":"r1","answers":["allow","deny"]})"));
}

}  // namespace
}  // namespace quon
