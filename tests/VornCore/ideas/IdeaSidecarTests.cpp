// The sidecar's records: their JSON form, the waiting hand-offs and which entries are stale.
#include <gtest/gtest.h>

#include "VornCore/ideas/IdeaSidecar.h"

using namespace vorn;
using namespace std::chrono;

namespace {

system_clock::time_point stampAt(long long secs) { return system_clock::time_point(seconds(secs)); }

// Leaving out delivered makes a hand-off that is still waiting, which is the state undelivered()
// looks for.
IdeaSidecar::Hand hand(const char* to, long long when, std::optional<long long> delivered = std::nullopt) {
    IdeaSidecar::Hand h{.to = to, .pid = 4242, .how = "next", .at = stampAt(when)};
    if (delivered) h.delivered = stampAt(*delivered);
    return h;
}

}  // namespace

TEST(IdeaSidecar, RoundTripKeepsWholeSeconds) {
    IdeaSidecar sidecar;
    auto h = hand("SCOUT", 1767323045);
    // Encoding writes whole seconds and cuts the fraction, so 03:04:05.750 becomes 03:04:05, not
    // 03:04:06.
    h.at += milliseconds(750);
    h.delivered = stampAt(1767323100) + milliseconds(20);
    sidecar.entry("/src/app#7") = {.hand = h, .partner = "abc123"};
    // Asking for an entry creates it. It stays in the file as {} even though it has neither hand
    // nor partner.
    sidecar.entry("/src/app#8");
    const std::string text = sidecar.encode();
    EXPECT_NE(text.find("\"/src/app#8\": {}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"at\": \"2026-01-02T03:04:05Z\""), std::string::npos) << text;
    const auto back = IdeaSidecar::decode(text);
    ASSERT_TRUE(back);
    // The expected value is the original with its milliseconds removed; compared with the original
    // itself, the decoded copy would differ by 750 ms and 20 ms.
    IdeaSidecar expected = sidecar;
    expected.entries["/src/app#7"].hand->at = stampAt(1767323045);
    expected.entries["/src/app#7"].hand->delivered = stampAt(1767323100);
    EXPECT_EQ(*back, expected);
    EXPECT_EQ(back->encode(), text);
}

// Order comes from the hand-off time, not the key: /b#1 at 101 precedes /a#1 at 102. /c#1 is older
// than both but already delivered, and /d#1 has a partner and no hand.
TEST(IdeaSidecar, UndeliveredOldestFirst) {
    IdeaSidecar sidecar;
    sidecar.entry("/b#1").hand = hand("B", 101);
    sidecar.entry("/a#1").hand = hand("A", 102);
    sidecar.entry("/c#1").hand = hand("C", 50, 60);
    sidecar.entry("/d#1").partner = "p";
    const auto waiting = sidecar.undelivered();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].first, "/b#1");
    EXPECT_EQ(waiting[1].first, "/a#1");
}

// A project path may itself contain a hash, so the number is whatever follows the last one.
// Without a decimal number there the key has no valid split.
TEST(IdeaSidecar, KeysSplitAtTheLastHash) {
    EXPECT_EQ(IdeaSidecar::key("/src/a#b", 7), "/src/a#b#7");
    EXPECT_EQ(IdeaSidecar::splitKey("/src/a#b#7"), std::make_pair(std::string("/src/a#b"), std::int64_t{7}));
    EXPECT_EQ(IdeaSidecar::splitKey("/src/a"), std::nullopt);
    EXPECT_EQ(IdeaSidecar::splitKey("/src/a#seven"), std::nullopt);
    EXPECT_EQ(IdeaSidecar::splitKey("/src/a#"), std::nullopt);
}

TEST(IdeaSidecar, BadEntriesAreSkippedAndOnlyUndecodableFilesFail) {
    // One bad entry costs that entry alone. Dropped here are a time with a fraction, a pid given
    // as text, a missing how, a value that isn't an object, a numeric partner and a pid too large
    // for an integer. In /a#7 null counts as absent and the unknown field is ignored.
    const char* text = R"({"entries": {
        "/a#1": {"partner": "p1"},
        "/a#2": {"hand": {"to": "X", "pid": 1, "how": "next", "at": "2026-01-02T03:04:05.5Z"}},
        "/a#3": {"hand": {"to": "X", "pid": "1", "how": "next", "at": "2026-01-02T03:04:05Z"}},
        "/a#4": {"hand": {"to": "X", "pid": 1, "at": "2026-01-02T03:04:05Z"}},
        "/a#5": "nothing",
        "/a#6": {"partner": 6},
        "/a#7": {"hand": {"to": "Y", "pid": 9, "how": "context", "at": "2026-01-02T03:04:05Z", "delivered": null},
                 "partner": null, "extra": true},
        "/a#8": {"hand": {"to": "X", "pid": 99999999999999999999, "how": "next", "at": "2026-01-02T03:04:05Z"}}
    }})";
    const auto sidecar = IdeaSidecar::decode(text);
    ASSERT_TRUE(sidecar);
    ASSERT_EQ(sidecar->entries.size(), 2u);
    EXPECT_EQ(sidecar->find("/a#1")->partner, "p1");
    EXPECT_EQ(sidecar->find("/a#7")->hand->to, "Y");
    EXPECT_FALSE(sidecar->find("/a#7")->partner);
    // The top level must be an object holding an "entries" object. A missing one is a failure, not
    // an empty sidecar.
    for (const char* bad : {"", "[]", "{}", "{\"entries\": []}", "{\"entries\": {", "null"})
        EXPECT_EQ(IdeaSidecar::decode(bad), std::nullopt) << bad;
}

TEST(IdeaSidecar, StaleEntries) {
    Ideas::Doc doc;
    doc.ideas = {{.id = 1, .text = "a", .status = Ideas::Status::inbox},
                 {.id = 2, .text = "b", .status = Ideas::Status::promoted},
                 {.id = 3, .text = "c", .status = Ideas::Status::done},
                 {.id = 4, .text = "d", .status = Ideas::Status::dropped}};
    // The two empty answers differ: an empty document says the idea is gone, while nullopt says
    // nothing is known, so entries for that project are kept.
    const IdeaSidecar::ReadIdeas read = [&](const std::string& root) -> std::optional<Ideas::Doc> {
        if (root == "/p") return doc;
        if (root == "/empty") return Ideas::Doc{};
        return std::nullopt;  // not mounted, or the file could not be read
    };
    const IdeaSidecar::Entry waiting{.hand = hand("X", 1)}, delivered{.hand = hand("X", 1, 2)}, partner{.partner = "s"};
    // A finished idea keeps its entry while a hand-off is waiting and loses it once delivered, as
    // the two /p#3 rows show. An idea missing from a readable document makes even a waiting entry
    // stale, and so does a key that can't be split.
    const struct {
        const char* key;
        IdeaSidecar::Entry entry;
        bool stale;
    } cases[] = {
        {"/p#1", partner, false},   {"/p#2", delivered, false}, {"/p#3", waiting, false}, {"/p#3", delivered, true},
        {"/p#4", partner, true},    {"/p#9", waiting, true},    {"/empty#1", waiting, true},
        {"/gone#1", partner, false}, {"no-hash", partner, true}, {"/p#x", partner, true},
    };
    for (const auto& c : cases) EXPECT_EQ(IdeaSidecar::stale(c.key, c.entry, read), c.stale) << c.key;
}
