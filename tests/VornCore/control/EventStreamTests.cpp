/*
 * Follows events on their way to a subscriber: parseKinds reads which types are wanted, the
 * Coalescer merges events that replace each other, line writes one event as JSON, and the Outbox
 * numbers and holds the lines. The sequence number is taken from the Outbox before the line is
 * built, so dropped lines leave a gap in the numbers that the overflow line accounts for.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/control/EventStream.h"

namespace vorn {
namespace {

using namespace EventStream;
using json = nlohmann::json;

const Time at = Time(std::chrono::milliseconds(1'767'225'600'123));  // 2026-01-01T00:00:00.123Z

TEST(EventStream, ParseKindsTable) {
    const std::set<std::string> all{"focus", "workspace", "windows", "title", "display", "mode"};
    struct Case {
        std::optional<std::string> list;
        Kinds expected;
    };
    // No list and an empty list both mean every kind, but a list of nothing but commas and blanks
    // is valid and selects none. A single unknown name fails the whole list: focus is not kept,
    // and the unknown names are reported in order, repeats included. Names are case-sensitive.
    const Case cases[] = {
        {std::nullopt, {true, all, {}}},
        {"", {true, all, {}}},
        {" focus , windows ,", {true, {"focus", "windows"}, {}}},
        {"\tmode\t", {true, {"mode"}, {}}},
        {"focus,Focus,bogus,bogus", {false, {}, {"Focus", "bogus", "bogus"}}},
        {", , ,", {true, {}, {}}},
        {"focus\n", {false, {}, {"focus\n"}}},  // line breaks are not blanks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.value_or("<none>"));
        EXPECT_EQ(parseKinds(c.list), c.expected);
    }
    EXPECT_EQ(kindList(), "focus,workspace,windows,title,display,mode");
}

TEST(EventStream, CoalescerKeepsOneEventPerKeyInFirstArrivalOrder) {
    using Ids = std::vector<int64_t>;
    auto windows = [](Ids added, Ids removed) { return Event("windows", {{"added", added}, {"removed", removed}}); };
    struct Case {
        const char* name;
        std::vector<Event> in;
        std::vector<Event> out;
    };
    // The windows lists are merged by id, and the later event decides. In "merged lists" 2 was
    // removed and then added, so it leaves the removed list and joins 5 in ascending order. An id
    // that was added and then removed vanishes from both lists, yet the empty event is still sent.
    const std::vector<Case> cases = {
        {"latest focus wins, keeps its place",
         {Event("focus", {{"window_id", int64_t(1)}}), Event("focus", {{"window_id", int64_t(2)}}), Event("mode", {{"state", std::string("normal")}})},
         {Event("focus", {{"window_id", int64_t(2)}}), Event("mode", {{"state", std::string("normal")}})}},
        {"added then removed: both lists empty", {windows({3}, {}), windows({}, {3})}, {windows({}, {})}},
        {"merged lists", {windows({5}, {2}), windows({2}, {7})}, {windows({2, 5}, {7})}},
        {"removed then added again: only added", {windows({}, {4}), windows({4}, {})}, {windows({4}, {})}},
        {"a non-list counts as empty",
         {Event("windows", {{"added", std::string("x")}}), windows({1}, {})},
         {windows({1}, {})}},
        {"title slots per window",
         {Event("title", {{"window_id", int64_t(1)}, {"title", std::string("a")}}),
          Event("title", {{"window_id", int64_t(2)}, {"title", std::string("b")}}),
          Event("title", {{"window_id", int64_t(1)}, {"title", std::string("c")}})},
         {Event("title", {{"window_id", int64_t(1)}, {"title", std::string("c")}}),
          Event("title", {{"window_id", int64_t(2)}, {"title", std::string("b")}})}},
        {"other types are never merged", {Event("odd", {}), Event("odd", {})}, {Event("odd", {}), Event("odd", {})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Coalescer co;
        for (const auto& e : c.in) co.add(e);
        EXPECT_EQ(co.flush(), c.out);
        EXPECT_TRUE(co.isEmpty());
    }
}

TEST(EventStream, OutboxNumbersAndOverflowsWithAFreshHello) {
    Outbox box;
    std::vector<std::string> lines;
    for (int i = 0; i < 250; ++i) lines.push_back(line("focus", box.next(), at, json::object()));
    // These 250 lines fit, so the empty hello builder is not needed.
    box.enqueue(lines, at, {});
    EXPECT_EQ(box.pending().size(), 250u);
    EXPECT_EQ(box.seq(), 250);

    std::vector<std::string> more;
    for (int i = 0; i < 10; ++i) more.push_back(line("focus", box.next(), at, json::object()));
    // Takes the number as a parameter because the hello has to be numbered after the overflow
    // line.
    box.enqueue(more, at, [](int64_t seq) { return line("hello", seq, at, {{"state", 1}}); });
    EXPECT_EQ(box.overflows(), 1);
    ASSERT_EQ(box.pending().size(), 2u);
    auto overflow = json::parse(box.pending()[0]);
    auto hello = json::parse(box.pending()[1]);
    EXPECT_EQ(overflow["type"], "overflow");
    // The ten new lines are lost along with the 250 waiting: 250 + 10 = 260. They had already used
    // numbers up to 260, so overflow gets 261 and hello 262.
    EXPECT_EQ(overflow["data"]["dropped"], 260);
    EXPECT_EQ(overflow["seq"], 261);
    EXPECT_EQ(hello["type"], "hello");
    EXPECT_EQ(hello["seq"], 262);
    EXPECT_EQ(box.seq(), 262);
    EXPECT_EQ(box.drain().size(), 2u);
    EXPECT_TRUE(box.pending().empty());

    // A loss found later on the write side: overflow and hello take the next two numbers.
    auto late = box.overflowLines(3, at, [](int64_t seq) { return line("hello", seq, at, json::object()); });
    // Draining did not reset the numbering, which goes on after 262.
    EXPECT_EQ(json::parse(late[0])["seq"], 263);
    EXPECT_EQ(json::parse(late[0])["data"]["dropped"], 3);
    EXPECT_EQ(json::parse(late[1])["seq"], 264);
}

TEST(EventStream, LineSortsKeysAtEveryDepth) {
    // The keys are passed out of order on both levels, so a fixed text can be compared only if
    // line sorts them.
    std::string text = line("focus", 3, at, {{"zeta", 1}, {"alpha", {{"y", 1}, {"b", 2}}}});
    EXPECT_EQ(text,
              R"({"at":"2026-01-01T00:00:00.123Z","data":{"alpha":{"b":2,"y":1},"zeta":1},"seq":3,"type":"focus","v":1})");
    // Broken UTF-8 (a title) still makes a line that parses.
    std::string broken = line("title", 4, at, {{"title", std::string("a\xff")}});
    auto parsed = json::parse(broken, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_EQ(parsed["data"]["title"], "a\xEF\xBF\xBD");
    // Null data is written as an empty object, so a reader finds an object under data here too.
    EXPECT_EQ(line("bye", 1, at, json()), R"({"at":"2026-01-01T00:00:00.123Z","data":{},"seq":1,"type":"bye","v":1})");
}

}  // namespace
}  // namespace vorn
