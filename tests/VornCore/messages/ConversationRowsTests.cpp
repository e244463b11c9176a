// The Messages tile's left column as values: search rows, preview prefixes, switcher segments,
// source names, short times and avatar colours.
#include "VornCore/messages/ConversationRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::ConversationRows;

namespace {

// Builds a conversation with just the fields these rows look at. A source that isn't given stays
// an absent optional, which is not the same as an empty string, and every other field keeps the
// default of Thread.
Thread conversation(std::string id, std::string name, std::optional<std::string> source = std::nullopt, bool group = false) {
    Thread t;
    t.id = std::move(id);
    t.name = std::move(name);
    t.source = std::move(source);
    t.isGroup = group;
    return t;
}

// Flattens the rows to "t" or "h" plus an index so that a failed comparison reads easily. The
// index is a position in the threads or hits handed to searchResults, not an id. "none" stands for
// an absent list and is kept apart from an empty vector, because the two results mean different
// things.
std::vector<std::string> shape(const std::optional<std::vector<ListRow>>& rows) {
    std::vector<std::string> out;
    if (!rows) return {"none"};
    for (const auto& r : *rows) out.push_back((r.kind == ListRow::Kind::thread ? "t" : "h") + std::to_string(r.index));
    return out;
}

}  // namespace

TEST(ConversationRows, SearchMatchesEveryWordOfTheQueryThenListsTheHits) {
    const std::vector<Thread> threads = {conversation("1", "Ann Lee"), conversation("2", "Lee Brown", "chat"),
                                         conversation("3", "Annabel")};
    // The first hit carries the id "9", which none of the three conversations has, and still gets
    // its row h0. Hits are listed without looking up their conversation.
    const std::vector<SearchHit> twoHits = {{"9", "m1", 5, false, "x"}, {"1", "m2", 4, true, "y"}};
    struct Case {
        std::string query;
        std::optional<std::vector<SearchHit>> hits;
        std::vector<std::string> rows;
    };
    // Each word may match anywhere in the name: "ann" finds Ann Lee at 0 and Annabel at 2 but not
    // Lee Brown at 1. All words must match, so "ann  zed" ends with no rows although Ann Lee fits
    // the first word. A blank query gives no list at all, even when hits are supplied.
    const std::vector<Case> cases = {
        {"", twoHits, {"none"}},
        {" \t ", twoHits, {"none"}},
        {"lee ANN", std::nullopt, {"t0"}},             // both words, any order, any case
        {"ann", twoHits, {"t0", "t2", "h0", "h1"}},    // conversations first, hits in the provider's order
        {"lee", std::nullopt, {"t0", "t1"}},           // every source's conversations
        {"zed", std::vector<SearchHit>{}, {}},         // nothing anywhere: an empty list, not none
        {"ann  zed", std::nullopt, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(searchResults(c.query, threads, c.hits)), c.rows) << c.query;
}

TEST(ConversationRows, HighlightsEveryPieceMergingOverlaps) {
    using R = MessagesProvider::TextRange;
    // Ranges are start and length. In "banana" the piece "an" covers 1-2 and 3-4, "na" covers 2-3
    // and 4-5, and together they join into one range from 1 with length 5. In "bad" the matches of
    // "b" and "a" only touch, and they are joined too.
    EXPECT_EQ(highlightRanges("an na", "banana"), (std::vector<R>{{1, 5}}));
    EXPECT_EQ(highlightRanges("b  a", "bad"), (std::vector<R>{{0, 2}}));
    EXPECT_TRUE(highlightRanges("", "bad").empty());
}

TEST(ConversationRows, PreviewPrefixBySourcePickAndGroup) {
    struct Case {
        Thread thread;
        bool picked;
        std::string prefix;
    };
    // Picking a source removes the source part, since the rows then share it, but leaves "GROUP"
    // in place. The source part is the name from the source table in capitals, so "sms" shows as
    // GOOGLE.
    const std::vector<Case> cases = {
        {conversation("1", "A", "sms"), false, "GOOGLE \u00b7 "},
        {conversation("1", "A", "sms"), true, ""},
        {conversation("1", "A", "sms", true), false, "GOOGLE \u00b7 GROUP \u00b7 "},
        {conversation("1", "A", "sms", true), true, "GROUP \u00b7 "},
        {conversation("1", "A"), false, ""},
        {conversation("1", "A", "telegram"), false, "TELEGRAM \u00b7 "},
    };
    for (const auto& c : cases) EXPECT_EQ(previewPrefix(c.thread, c.picked), c.prefix);
}

TEST(ConversationRows, SourceNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SMS", "Google"}, {"sms", "Google"}, {"gmessages", "Google"}, {"iMessage", "Apple"}, {"apple", "Apple"},
        {"Slack", "Slack"}, {"telegram", "Telegram"}, {"whatsApp", "WhatsApp"}, {"", ""}, {"\u00e9cho", "\u00c9cho"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(sourceName(id), name) << id;
}

TEST(ConversationRows, SwitcherSegmentsCountUnreadAndMarkSourcesThatAreDown) {
    const std::vector<Thread> threads = {conversation("1", "A", "sms"), conversation("2", "B", "sms"),
                                         conversation("3", "C", "slack"), conversation("4", "D")};
    const std::vector<Health::Source> tabs = {{"sms", true, std::nullopt}, {"slack", false, "token expired"},
                                              {"matrix", false, std::nullopt}};
    // The flags run parallel to the threads by position. Three are set, giving ALL 3, split into
    // two for sms and one for slack. The fourth conversation has no source and so belongs to no
    // segment but the first. Matrix has no unread conversation, so its label shows the warning
    // sign without a 0.
    const auto segments = switcherSegments(tabs, threads, {true, true, true, false});
    const std::vector<Segment> expected = {
        {"ALL 3", "", ""},
        {"Google 2", "Google", "sms"},
        {"Slack 1 \u26a0", "Slack is down: token expired", "slack"},
        {"Matrix \u26a0", "Matrix is down: no reason given", "matrix"},
    };
    EXPECT_EQ(segments, expected);
    EXPECT_EQ(switcherSegments(tabs, threads, {false, false, false, false}).front().label, "ALL");
}

TEST(ConversationRows, ShortTimesByDayAndDistance) {
    const MessagesProvider::Calendar berlin{"gregorian", "Europe/Berlin"};
    const double now = 1710500400;  // Friday 15 March 2024, 12:00 in Berlin
    // The time of day alone serves for today, the weekday is added for recent days, and beyond six
    // days only the date remains. 518400 is 6 * 86400, so one second more already crosses that
    // limit.
    const std::vector<std::pair<double, std::string>> cases = {
        {1710489900, "9:05 AM"},                // today
        {1710448200, "Thu 9:30 PM"},            // yesterday evening
        {now - 5 * 86400, "Sun 12:00 PM"},      // five days back
        {now - 518400 - 1, "Mar 9"},            // six days and a second
        {now - 40 * 86400, "Feb 4"},
    };
    for (const auto& [ts, label] : cases) EXPECT_EQ(MessagesProvider::shortTime(ts, now, berlin), label) << ts;
}

TEST(ConversationRows, HexColoursOnlyInTheirExactForm) {
    // Each pair of hex digits is divided by 255, so 80 becomes 128 / 255. The exact comparison of
    // doubles holds because the expected values come from the same division.
    EXPECT_EQ(hexColour("#FF8000"), (std::array<double, 3>{1.0, 128 / 255.0, 0.0}));
    EXPECT_EQ(hexColour("#00ff7f"), (std::array<double, 3>{0.0, 1.0, 127 / 255.0}));
    // "#GG8000" and "#ff 800" have the right length of seven characters, so a length check is not
    // enough and each digit has to be tested.
    for (const char* bad : {"", "#FFF", "FF8000", "#FF800", "#FF80000", "#GG8000", "#ff 800"}) EXPECT_FALSE(hexColour(bad)) << bad;
}
