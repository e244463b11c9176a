/*
 * Pins how the ring numbers added events from 1, returns the lines after a given sequence number,
 * and drops its oldest lines once a line count or a byte bound is reached. Events go in through
 * add(), which hands back the JSON line that the tests parse. They come out through since(), read
 * both without a budget and with one, where last_seq links one piece to the next.
 */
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
    // 2500 lines went in and 2000 stay, so 1 to 500 are gone and the front is 501. Dropping lines
    // never renumbers the rest.
    EXPECT_EQ(nlohmann::json::parse(all.front())["seq"], 501);
    EXPECT_EQ(nlohmann::json::parse(all.front())["content"], "m501");
    EXPECT_EQ(nlohmann::json::parse(all.back())["seq"], 2500);
    auto tail = ring.since(2450);
    ASSERT_EQ(tail.size(), 50u);
    EXPECT_EQ(nlohmann::json::parse(tail.front())["seq"], 2451);
    EXPECT_TRUE(ring.since(2500).empty());
    // A position beyond the newest line gives an empty result, the same as being fully caught up.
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

TEST(LaneEventRing, KeepsAtMostItsBytesAndReplaysInPieces) {
    LaneEventRing ring;
    const std::string big(1u << 20, 'x');  // each line a little over 1 MiB
    for (int i = 1; i <= 12; ++i) ring.add(message(big));
    EXPECT_LE(ring.kept_bytes(), LaneEventRing::kKeptBytes);
    auto all = ring.since(0);
    ASSERT_EQ(all.size(), 7u);  // eight would pass 8 MiB
    EXPECT_EQ(nlohmann::json::parse(all.front())["seq"], 6);

    // Pieces of at most the budget, at least one line each, numbered so that the next piece follows.
    std::vector<std::uint64_t> seen;
    // Each round resumes after the last_seq of the piece before, and an empty piece ends the loop.
    // Three lines of just over 1 MiB exceed the 3 MiB budget, so a piece holds two at most.
    for (KeptLines piece = ring.since(0, 3u << 20); !piece.lines.empty(); piece = ring.since(piece.last_seq, 3u << 20)) {
        EXPECT_LE(piece.lines.size(), 2u);
        for (const auto& line : piece.lines) seen.push_back(nlohmann::json::parse(line)["seq"]);
        EXPECT_EQ(seen.back(), piece.last_seq);
    }
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{6, 7, 8, 9, 10, 11, 12}));
    // One line comes back even when it exceeds the budget; otherwise a reader with a small budget
    // could never advance.
    EXPECT_EQ(ring.since(0, 1).lines.size(), 1u);
    EXPECT_TRUE(ring.since(12, 1u << 30).lines.empty());

    // A line larger than the whole bound is still kept, alone.
    ring.add(message(std::string(9u << 20, 'y')));
    ASSERT_EQ(ring.since(0).size(), 1u);
    EXPECT_EQ(ring.since(0, 10).last_seq, 13u);
}

}  // namespace
}  // namespace quon
