/*
 * Checks that a session ledger survives being written as JSON text and read back, and that damaged
 * text gives up as much as it can. Decoding returns the ledger together with a sound flag: a bad
 * entry is dropped and clears the flag, while good entries beside it stay. The tests go from a
 * full round trip, through single faults in an entry or the document, to text cut off at each
 * position inside the last entry.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/agents/SessionLedgerFile.h"

namespace vorn {
namespace {

using nlohmann::json;

// These eight fields are the ones an entry can't do without; title, goneAt and lostInRestart may
// be absent. Tests copy this entry and spoil one field at a time.
json entryJson(const std::string& id) {
    return {{"sessionId", id}, {"cwd", "/w"},        {"name", "APP"},        {"pid", 12},
            {"firstSeen", 1.5}, {"lastSeen", 2.25}, {"endedCleanly", false}, {"dismissed", false}};
}

// Every optional field is set, so one that encoding forgot would show up in the comparison. The
// fractions are sums of powers of two, which a double holds exactly.
SessionLedger::Entry fullEntry() {
    SessionLedger::Entry e;
    e.sessionId = "6f1c0d9e-1111-4a4a-9b9b-0123456789ab";
    e.cwd = "/Users/dev/shop";
    e.name = "SHOP";
    e.title = "Fix the build";
    e.pid = 4242;
    e.firstSeen = 787'000'000.125;
    e.lastSeen = 787'000'100.5;
    e.goneAt = 787'000'100.5;
    e.endedCleanly = true;
    e.lostInRestart = 787'000'200.75;
    return e;
}

TEST(SessionLedgerFile, RoundTripsEveryField) {
    SessionLedger l;
    auto e = fullEntry();
    l.entries[e.sessionId] = e;
    auto bare = fullEntry();
    bare.sessionId = "b";
    bare.title.reset();
    bare.goneAt.reset();
    bare.lostInRestart.reset();
    l.entries["b"] = bare;
    std::string text = SessionLedgerFile::encode(l);
    // The encoded ledger has to stay on a single line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    auto back = SessionLedgerFile::decode(text);
    EXPECT_TRUE(back.sound());
    EXPECT_EQ(back.ledger, l);
    // Absent optionals are left out, never null.
    json doc = json::parse(text);
    // Eleven fields less the three that were reset leaves eight.
    EXPECT_EQ(doc["entries"]["b"].size(), 8u);
    EXPECT_EQ(doc["entries"][e.sessionId].size(), 11u);
}

TEST(SessionLedgerFile, ReadsWhatItCanAndNamesTheRest) {
    struct Case {
        const char* name;
        std::string text;
        size_t kept;
        bool sound;
    };
    json extraKey = entryJson("a");
    extraKey["future"] = 1;
    json nullTitle = entryJson("a");
    nullTitle["title"] = nullptr;
    json noDismissed = entryJson("b");
    noDismissed.erase("dismissed");
    json floatPid = entryJson("b");
    floatPid["pid"] = 1.5;
    json wrongKey = entryJson("c");
    // The map key is passed apart from the entry, so a case can file an entry under a key that
    // differs from its sessionId.
    auto doc = [](std::vector<std::pair<std::string, json>> entries) {
        json e = json::object();
        for (auto& [k, v] : entries) e[k] = v;
        return json{{"entries", e}}.dump();
    };
    // An unknown extra key does no harm and the result stays sound. A missing field, a wrong type,
    // a mismatched key or a path-like id costs that one entry and the sound flag.
    const Case cases[] = {
        {"sound", doc({{"a", entryJson("a")}}), 1, true},
        {"extra key accepted", doc({{"a", extraKey}}), 1, true},
        {"null optional is absent", doc({{"a", nullTitle}}), 1, true},
        {"entry lacking dismissed", doc({{"a", entryJson("a")}, {"b", noDismissed}}), 1, false},
        {"pid not an integer", doc({{"a", entryJson("a")}, {"b", floatPid}}), 1, false},
        {"key and sessionId disagree", doc({{"a", entryJson("a")}, {"x", wrongKey}}), 1, false},
        {"path-like id", doc({{"../x", entryJson("../x")}}), 0, false},
        {"no entries", R"({"other":{}})", 0, false},
        {"not JSON", "garbage", 0, false},
        {"empty file", "", 0, false},
        {"array", "[]", 0, false},
    };
    for (const auto& c : cases) {
        auto r = SessionLedgerFile::decode(c.text);
        EXPECT_EQ(r.ledger.entries.size(), c.kept) << c.name;
        EXPECT_EQ(r.sound(), c.sound) << c.name;
    }
}

TEST(SessionLedgerFile, FileCutShortKeepsTheEntriesWrittenWhole) {
    SessionLedger l;
    for (std::string id : {"a", "b", "c"}) {
        auto e = fullEntry();
        e.sessionId = id;
        l.entries[id] = e;
    }
    std::string text = SessionLedgerFile::encode(l);
    // The colon makes this match the key of the third entry and not its sessionId value, which is
    // also "c".
    size_t cStart = text.find("\"c\":");
    ASSERT_NE(cStart, std::string::npos);
    // Every cut inside the third entry keeps exactly the first two, unchanged.
    for (size_t cut = cStart; cut < text.size() - 2; ++cut) {
        // The shortest cut ends right after the comma behind b. The longest drops the last three
        // characters, the closing brace of c among them; one character more would leave c whole
        // and make three entries.
        auto r = SessionLedgerFile::decode(std::string_view(text).substr(0, cut));
        EXPECT_FALSE(r.sound()) << cut;
        ASSERT_EQ(r.ledger.entries.size(), 2u) << "cut at " << cut;
        EXPECT_EQ(r.ledger.entries.at("b"), l.entries.at("b"));
    }
}

}  // namespace
}  // namespace vorn
