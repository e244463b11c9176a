// The replies shown before the provider lists them: which stay, which go, and their order.
#include <gtest/gtest.h>

#include "Vorn/tiles/messages/PendingSends.h"

namespace vorn {
namespace {

using Message = MessagesProvider::Message;

Message outbound(const std::string& id, const std::string& text, double ts, const std::string& status) {
    Message m;
    m.id = id;
    m.dir = Message::Direction::outbound;
    m.text = text;
    m.ts = ts;
    m.status = status;
    return m;
}

// Shown and kept are separate answers: a pending reply the provider already lists is hidden to
// avoid a double, yet its record stays until its status moves on.
TEST(PendingSends, WhatStaysOverTheLoadedMessages) {
    const double now = 1000;
    struct Case {
        const char* what;
        std::string status;
        double age;           // of the pending reply
        bool loaded;          // the provider's list holds it (same text, outbound, close in time)
        bool shown, kept;
    };
    const std::vector<Case> cases = {
        {"pending, not listed yet", "pending", 5, false, true, true},
        {"pending and listed: shown once, by the list", "pending", 5, true, false, true},
        {"failed stays however old", "failed: no signal", 600, false, true, true},
        {"delivered and listed goes", "delivered", 5, true, false, false},
        {"delivered, unlisted, young stays", "delivered", 170, false, true, true},
        {"delivered, unlisted, three minutes on goes", "delivered", 181, false, false, false},
    };
    for (const auto& c : cases) {
        PendingSends sends;
        // The age is turned into a timestamp: 181 seconds old at now = 1000 means sent at 819,
        // just past the three minutes.
        sends.add("k", "a", outbound("pending-k", "hello", now - c.age, c.status));
        std::vector<Message> loaded;
        // The listed copy has another id and a time 30 seconds later, so it can only be matched by
        // its text, direction and nearness in time.
        if (c.loaded) loaded.push_back(outbound("m1", "hello", now - c.age + 30, "delivered"));
        // A message with another text is in the list in each case; it must not pass for the
        // pending reply.
        loaded.push_back(outbound("m0", "older", now - 900, "delivered"));
        const auto shown = sends.toShow("a", loaded, now);
        EXPECT_EQ(shown.size(), c.shown ? 1u : 0u) << c.what;
        // Read after toShow, because that call also drops the records that are done.
        EXPECT_EQ(sends.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(PendingSends, OnlyTheOpenConversationsShowOldestFirst) {
    PendingSends sends;
    // Added newest first, so the order expected below has to come from the timestamps and not from
    // the order of adding.
    sends.add("late", "a", outbound("p2", "second", 200, "pending"));
    sends.add("early", "a", outbound("p1", "first", 100, "pending"));
    sends.add("other", "b", outbound("p3", "elsewhere", 50, "delivered"));
    const auto shown = sends.toShow("a", {}, 210);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "first");
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(sends.size(), 3u) << "another conversation's replies are left alone, however old";
    ASSERT_NE(sends.find("late"), nullptr);
    // find gives access to the stored record itself, so this changes what the next toShow sees.
    // Delivered but unlisted and 10 seconds old, the reply still shows; the removed one does not.
    sends.find("late")->msg.status = "delivered";
    sends.remove("early");
    EXPECT_EQ(sends.find("early"), nullptr);
    EXPECT_EQ(sends.toShow("a", {}, 210).size(), 1u);
}

}  // namespace
}  // namespace vorn
