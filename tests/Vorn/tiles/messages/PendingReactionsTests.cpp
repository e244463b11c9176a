// Reactions laid over the loaded messages until the provider shows them or a minute passes.
#include <gtest/gtest.h>

#include "Vorn/tiles/messages/PendingReactions.h"

namespace vorn {
namespace {

using Message = MessagesProvider::Message;
using Reaction = MessagesProvider::Reaction;

Message withReactions(const std::string& id, std::vector<Reaction> reactions) {
    Message m;
    m.id = id;
    m.reactions = std::move(reactions);
    return m;
}

// Both the emoji and the mine flag have to match, so the same emoji from someone else does not
// count.
bool mine(const Message& m, const std::string& emoji) {
    for (const auto& r : m.reactions)
        if (r.emoji == emoji && r.mine) return true;
    return false;
}

TEST(PendingReactions, LaidOverUntilReflectedOrRunOut) {
    struct Case {
        const char* what;
        std::vector<Reaction> provider;  // the provider's reactions on the message
        double later;                    // seconds after sending
        bool laidOver, kept;
    };
    const std::vector<Case> cases = {
        {"not reflected yet: shown as mine", {}, 1, true, true},
        {"someone else's same emoji is not mine", {{"👍", 1, false, {"Ann"}}}, 1, true, true},
        {"reflected by the provider: the record goes", {{"👍", 1, true, {}}}, 1, true, false},
        {"a minute on: the provider's view stands", {}, 61, false, false},
    };
    for (const auto& c : cases) {
        PendingReactions pending;
        // Recorded at second 100, so the overlay at 101 falls inside the minute and the one at 161
        // outside it.
        pending.record("m1", std::string("👍"), 100);
        std::vector<Message> loaded = {withReactions("m1", c.provider)};
        pending.overlay(loaded, 100 + c.later);
        // In the reflected case the provider's own list already holds the reaction as mine, so it
        // still shows although the same overlay drops the record.
        EXPECT_EQ(mine(loaded[0], "👍"), c.laidOver) << c.what;
        EXPECT_EQ(pending.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(PendingReactions, ATakenAwayReactionAndMessagesNotLoaded) {
    PendingReactions pending;
    pending.record("m1", std::string("👍"), 100);
    // No emoji means the user's reaction is taken away. A message has one record, so together with
    // "gone" the size is 2 and not 3.
    pending.record("m1", std::nullopt, 101);  // the later replaces the earlier
    pending.record("gone", std::string("❤️"), 100);
    EXPECT_EQ(pending.size(), 2u);
    // The provider has not caught up and still lists the reaction as mine; the overlay has to hide
    // it in the loaded list itself.
    std::vector<Message> loaded = {withReactions("m1", {{"👍", 2, true, {}}})};
    pending.overlay(loaded, 102);
    EXPECT_FALSE(mine(loaded[0], "👍")) << "taken away at once";
    EXPECT_EQ(pending.size(), 2u) << "a message not loaded keeps its record until it runs out";
    // By 200 the records are 99 and 100 seconds old, so both run out, including the one whose
    // message is not in the list.
    pending.overlay(loaded, 200);
    EXPECT_TRUE(pending.empty());
    pending.record("m1", std::string("👍"), 300);
    pending.forget("m1");
    EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace vorn
