// Display rules over the provider's values, on a fixed calendar and time zone.
#include "VornCore/messages/MessagesDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::MessagesProvider;

namespace {

// In the winter dates used here midnight in Berlin is 23:00 UTC, so a rule that counted days in
// UTC would put the cases near midnight on the wrong day.
const Calendar berlin{"gregorian", "Europe/Berlin"};

// Inbound is the default because only inbound messages can place the "new" divider.
Message msg(std::string id, double ts, Message::Direction dir = Message::Direction::inbound) {
    Message m;
    m.id = std::move(id);
    m.ts = ts;
    m.dir = dir;
    return m;
}

// Rows as short words: "day:<label>", "new", or the message id.
std::vector<std::string> shape(const std::vector<ThreadRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        // The kind tells which field of a row carries meaning: the label for a day row, the
        // message for a message row, neither for the divider.
        switch (r.kind) {
            case ThreadRow::Kind::day: out.push_back("day:" + r.day); break;
            case ThreadRow::Kind::newDivider: out.push_back("new"); break;
            case ThreadRow::Kind::message: out.push_back(r.message.id); break;
        }
    }
    return out;
}

}  // namespace

TEST(MessagesDisplay, DayLabelsAcrossTheYearTurn) {
    struct Case {
        double time, now;
        const char* label;
    };
    const double jan3 = 1767430800;  // Sat 2026-01-03 10:00 in Berlin
    const double mar15 = 1773572400;  // Sun 2026-03-15 12:00
    // Days are counted between calendar dates, not in spans of 86400 seconds. The Dec 27 case is
    // 558,000 seconds old, about six and a half days, yet lies seven dates back and so gets a date
    // instead of a weekday. The year is added only when it differs from the current one. A later
    // day gets its weekday, never "Today".
    const Case cases[] = {
        {1767394800, jan3, "Today"},        // 00:00 the same day
        {1767394740, jan3, "Yesterday"},    // 23:59 the day before, minutes old
        {1766908800, jan3, "Sunday"},       // six days ago
        {1766872800, jan3, "Dec 27, 2025"}, // seven days ago, last year
        {1772953200, mar15, "Sun, Mar 8"},  // seven days ago, this year
        {1773039600, mar15, "Monday"},      // six days ago
        {1773619200, mar15, "Monday"},      // tomorrow
        {1773444600, mar15, "Yesterday"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayLabel(c.time, c.now, berlin), c.label) << c.time;
}

TEST(MessagesDisplay, RowsPlaceDayLabelsAndOneDivider) {
    const double now = 1773572400;  // Sunday noon
    const double sat = 1773444600;  // Saturday 00:30
    using D = Message::Direction;
    struct Case {
        std::vector<Message> messages;
        std::optional<double> newSince;
        std::vector<std::string> rows;
    };
    // With no messages there are no rows, even if a mark is set. The comparison with the mark is
    // strict, so a message at the very time of the mark counts as seen.
    const Case cases[] = {
        {{}, 5, {}},
        {{msg("a", now - 30), msg("b", now - 20), msg("c", now - 10)}, std::nullopt, {"day:Today", "a", "b", "c"}},
        {{msg("a", sat), msg("b", now - 10)}, std::nullopt, {"day:Yesterday", "a", "day:Today", "b"}},
        // An outbound message after the mark does not place it; the inbound one after it does.
        {{msg("a", now - 30), msg("b", now - 20, D::outbound), msg("c", now - 10)}, now - 25,
         {"day:Today", "a", "b", "new", "c"}},
        // Exactly at the mark: no divider; the next inbound one gets it, once.
        {{msg("a", now - 30), msg("b", now - 20), msg("c", now - 10)}, now - 30, {"day:Today", "a", "new", "b", "c"}},
        // The first unseen message opens a day: day row, divider, message.
        {{msg("a", sat), msg("b", now - 10)}, sat, {"day:Yesterday", "a", "day:Today", "new", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(rows(c.messages, c.newSince, now, berlin)), c.rows);
}

TEST(MessagesDisplay, AgesAtEveryBoundary) {
    struct Case {
        double difference;
        std::optional<std::string> age;
    };
    // Ages are cut down, not rounded: 3599 seconds are 59m and 86399 are 23h. From 604800 seconds,
    // seven days, there is no age at all, and a time ahead of the clock reads as "now".
    const Case cases[] = {
        {59.9, "now"}, {60, "1m"}, {3599, "59m"}, {3600, "1h"}, {86399, "23h"}, {86400, "1d"},
        {604799, "6d"}, {604800, std::nullopt}, {-500, "now"},
    };
    for (const auto& c : cases) EXPECT_EQ(age(1000000 - c.difference, 1000000), c.age) << c.difference;
}

TEST(MessagesDisplay, MergeReplacesByIDAndOrdersByTimeThenID) {
    Message old = msg("b", 20);
    old.status = "sent";
    Message fresh = msg("b", 20);
    fresh.status = "read";
    // The second list wins for "b", while within the first list the earlier "a" wins, so the time
    // 99 has no effect. "c" and "d" share the time 15 and are ordered by id, although "d" was
    // passed first.
    auto merged = merge({msg("a", 10), old, msg("a", 99)}, {fresh, msg("d", 15), msg("c", 15)});
    std::vector<std::string> ids;
    for (const auto& m : merged) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "d", "b"}));
    EXPECT_EQ(merged[0].ts, 10);  // the first of the two "a" stands
    EXPECT_EQ(merged[3].status, "read");
}

TEST(MessagesDisplay, SearchRangesIgnoreCaseAndAccents) {
    using R = std::vector<TextRange>;
    // Starts and lengths count UTF-8 bytes of the searched text, not characters: "café" at 3 is 5
    // long because é takes two bytes, while "CAFE" is 4 long. Blanks around the query are trimmed
    // first.
    EXPECT_EQ(matchRanges("  cafe\t", "Un café, CAFE et cafe."), (R{{3, 5}, {10, 4}, {18, 4}}));
    EXPECT_EQ(matchRanges("ÉTÉ", "un été"), (R{{3, 5}}));
    EXPECT_EQ(matchRanges(" \t ", "anything"), R{});
    EXPECT_EQ(matchRanges("aa", "aaaa"), (R{{0, 2}, {2, 2}}));  // never overlapping
    // A plain letter matches a letter with a combining accent as one whole character.
    EXPECT_EQ(matchRanges("e", "e\u0301x"), (R{{0, 3}}));
}

TEST(MessagesDisplay, SwitcherSources) {
    Health h;
    h.sources = {{"sms", true, {}}};
    EXPECT_TRUE(switcherSources(h, {}, {}).empty());
    // A second source alone does not bring up the switcher. It takes a conversation from that
    // source or its name in the third argument, and then both sources are listed, even the one
    // that is down. Without health there are no sources to list.
    h.sources = {{"sms", true, {}}, {"rcs", false, {}}};
    EXPECT_TRUE(switcherSources(h, {}, {}).empty());
    Thread t;
    t.source = "rcs";
    EXPECT_EQ(switcherSources(h, {t}, {}).size(), 2u);
    EXPECT_EQ(switcherSources(h, {}, {"rcs"}).size(), 2u);
    EXPECT_TRUE(switcherSources(std::nullopt, {t}, {"rcs"}).empty());
}

TEST(MessagesDisplay, Unread) {
    Thread t;
    t.lastTS = 100;
    EXPECT_TRUE(t.isUnread(50));
    EXPECT_FALSE(t.isUnread(100));
    // From here each step sets one reason for being read and clears it before the next, so that no
    // expectation passes because of an earlier one. The mark 0 lies below lastTS, so without such
    // a reason the conversation would be unread.
    t.lastStatus = "READ";
    EXPECT_FALSE(t.isUnread(0));
    t.lastStatus.reset();
    t.hubSeenTS = 150;
    EXPECT_FALSE(t.isUnread(0));
    t.hubSeenTS.reset();
    t.lastFromMe = true;
    EXPECT_FALSE(t.isUnread(0));
    Thread zero;
    EXPECT_FALSE(zero.isUnread(0));
}

TEST(MessagesDisplay, Initials) {
    EXPECT_EQ(initials("   "), "#");
    EXPECT_EQ(initials("ann bea cole"), "AB");
    // The first letter of a word counts, not its first character: the digits of "42nd" are skipped
    // and N is taken. Words without a letter add nothing, and "#" remains when no word has one.
    EXPECT_EQ(initials("42nd street"), "NS");
    EXPECT_EQ(initials("élodie"), "É");
    EXPECT_EQ(initials("-- 7"), "#");
    Thread group;
    group.name = "Weekend plans";
    group.isGroup = true;
    // A group with two or more members takes one initial from each of the first two; with fewer it
    // falls back to its own name.
    group.members = {"zoe kim", "yan li", "xu"};
    EXPECT_EQ(group.initials(), "ZY");
    group.members = {"zoe kim"};
    EXPECT_EQ(group.initials(), "WP");
    Sender s{"ola nordmann", {}, {}, {}};
    EXPECT_EQ(s.initials(), "ON");
}

TEST(MessagesDisplay, MyReaction) {
    using V = std::vector<Reaction>;
    // My old reaction loses one from its count before the new one gains one. At 1 it drops to zero
    // and disappears; at 3 it stays with 2 and is no longer marked as mine. A reaction that others
    // already gave is raised in place and keeps its names.
    EXPECT_EQ(applyingMine("😂", V{{"👍", 1, true, {"me"}}}), (V{{"😂", 1, true, {}}}));
    EXPECT_EQ(applyingMine(std::nullopt, V{{"👍", 3, true, {"a"}}}), (V{{"👍", 2, false, {"a"}}}));
    EXPECT_EQ(applyingMine("❤️", V{{"👍", 1, true, {}}, {"❤️", 2, false, {"b"}}}), (V{{"❤️", 3, true, {"b"}}}));
    // Only the entry marked as mine counts: an emoji that just others used does not reflect my
    // choice, and having no choice requires that no entry be mine.
    EXPECT_TRUE(reflects(std::nullopt, {{"👍", 2, false, {}}}));
    EXPECT_FALSE(reflects("👍", {{"👍", 2, false, {}}}));
    EXPECT_TRUE(reflects("👍", {{"😂", 1, false, {}}, {"👍", 2, true, {}}}));
    EXPECT_FALSE(reflects(std::nullopt, {{"👍", 2, true, {}}}));
    EXPECT_EQ(quickReactions[1], "\u2764\uFE0F");
}

TEST(MessagesDisplay, SendLengthCountsScalars) {
    EXPECT_EQ(sendLength(" \n\t\r\n "), 0u);
    // Blanks at both ends are trimmed, then code points are counted, not visible characters. The
    // thumb and its skin tone make 2, and the family below makes 5: three people and two joiners.
    EXPECT_EQ(sendLength("👍🏽"), 2u);
    EXPECT_EQ(sendLength("e\u0301"), 2u);
    EXPECT_EQ(sendLength("\n hi \n"), 2u);
    EXPECT_EQ(sendLength("👨‍👩‍👧"), 5u);
}

TEST(MessagesDisplay, DeliveryWords) {
    struct Case {
        std::optional<std::string> word;
        Delivery delivery;
    };
    // Words are compared regardless of case, and a failure may carry its reason after the word. An
    // absent or unknown word counts as sent.
    const Case cases[] = {
        {std::nullopt, Delivery::sent}, {"Failed: no signal", Delivery::failed}, {"failed", Delivery::failed},
        {"SENDING", Delivery::pending}, {"pending", Delivery::pending}, {"READ", Delivery::read},
        {"delivered", Delivery::delivered}, {"queued", Delivery::sent}, {"sent", Delivery::sent},
    };
    for (const auto& c : cases) EXPECT_EQ(delivery(c.word), c.delivery) << c.word.value_or("none");
}
