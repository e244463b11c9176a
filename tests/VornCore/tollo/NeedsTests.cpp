// Needs and seats in their orders, and the small texts: decision lines (quoted where a value could
// break out of its argument), actor names, ages, web-console addresses, doctor reports, envelope
// file names and the stderr rule.
#include <gtest/gtest.h>

#include "tests/VornCore/tollo/TolloBuild.h"

#include "VornCore/tollo/Tollo.h"

namespace vorn::Tollo {
namespace {

// Sets the flag that marks a channel as having answered. It is off by default, and needs of a
// channel without it are left out.
Channel knownChannel(std::string name) {
    Channel c;
    c.name = std::move(name);
    c.known = true;
    return c;
}

// Needs are grouped by kind first, and by channel order only within a kind: the conflict in a
// comes before the one in b, yet b's escalated decision leads the whole list. Claims are added in
// the "wrong" order so that insertion order can't pass by luck.
TEST(TolloNeeds, OrderAcrossChannelsAndDetails) {
    Snapshot s;
    Channel a = knownChannel("a");
    a.claims = {build::claim("lint", "bob", "stalled"), build::claim("db", "ann", "conflict")};
    a.decisions = {build::decision("n1", "Plain", {"ok"}, false, "release")};
    a.seats = {build::seatRow("carl", "blocked")};
    Channel b = knownChannel("b");
    b.decisions = {build::decision("n2", "Yours", {}, true)};
    b.claims = {build::claim("mig", "dee", "conflict", "two writers")};
    // Never marked as known, so its escalated decision must not appear, although it would
    // otherwise rank among the first.
    Channel dark;
    dark.name = "dark";
    dark.decisions = {build::decision("n3", "Hidden", {}, true)};
    s.channels = {a, b, dark};

    const auto all = needs(s);
    std::vector<std::pair<Need::Kind, std::string>> got;
    // Kind and title are compared as one list of pairs, so a missing, extra or misplaced need
    // shows up in a single failure.
    for (const auto& n : all) got.emplace_back(n.kind, n.title);
    const std::vector<std::pair<Need::Kind, std::string>> want = {
        {Need::Kind::escalated, "Yours"}, {Need::Kind::decision, "Plain"},        {Need::Kind::conflict, "db"},
        {Need::Kind::conflict, "mig"},    {Need::Kind::blocked, "carl is blocked"}, {Need::Kind::stalled, "lint"}};
    EXPECT_EQ(got, want);
    // A decision without a required authority is open to anyone; one with an authority names it in
    // upper case. Conflicts show the holder, and a note only when there is one.
    EXPECT_EQ(all[0].detail, "ANYONE MAY ANSWER");
    EXPECT_EQ(all[1].detail, "NEEDS RELEASE");
    EXPECT_EQ(all[2].detail, "CONFLICT \u00b7 ann");
    EXPECT_EQ(all[3].detail, "CONFLICT \u00b7 dee \u00b7 two writers");
    EXPECT_EQ(all[4].detail, "");
    EXPECT_TRUE(all[1].decision);
    EXPECT_FALSE(all[2].decision);
    // Both count the same things by separate routes: four in a (two claims, a decision, a blocked
    // seat) and two in b. A kind added to one and not the other breaks this.
    EXPECT_EQ(a.attention() + b.attention(), int64_t(all.size()));
    // Raw value 4 is the last kind, and anything beyond it is rejected instead of being cast.
    EXPECT_EQ(kindFromRaw(4), Need::Kind::stalled);
    EXPECT_FALSE(kindFromRaw(5));
}

// One actor's posts from several channels are merged into one seat. "mixed" is held in a and "?"
// in b, and "?" counts as deaf, so it has one of each. The order follows rank and not the
// alphabet: deaf first, then partly held, then held, and "ghost", which has a status but no post,
// comes last.
TEST(TolloSeats, RanksAndLastStatusWins) {
    Snapshot s;
    Channel a = knownChannel("a");
    a.listeners = {build::listener("mixed", "held"), build::listener("deaf", "gone"), build::listener("held", "held")};
    a.seats = {build::seatRow("ghost", "idle"), build::seatRow("mixed", "busy")};
    Channel b;  // unknown channels count here too
    b.name = "b";
    b.listeners = {build::listener("mixed", "?"), build::listener("held", "held")};
    b.seats = {build::seatRow("mixed", "blocked")};
    s.channels = {a, b};
    const auto all = seats(s);
    std::vector<std::string> order;
    for (const auto& seat : all) order.push_back(seat.actor);
    EXPECT_EQ(order, (std::vector<std::string>{"deaf", "mixed", "held", "ghost"}));
    EXPECT_EQ(all[1].held(), 1);
    EXPECT_EQ(all[1].deaf(), 1);
    ASSERT_TRUE(all[1].status);
    // Channel b comes after a in the snapshot, so its "blocked" replaces the earlier "busy".
    EXPECT_EQ(all[1].status->state, "blocked");
    EXPECT_TRUE(all[3].posts.empty());
}

// Plain words, with hyphens and slashes, stay bare; anything else is put in single quotes, and an
// empty choice becomes '' so that the argument isn't lost. A quote inside closes the string, adds
// an escaped quote and opens it again: it's turns into 'it'\''s'. Line breaks, carriage returns
// and zero bytes yield no line at all, in any of the three values. The zero-byte case passes its
// length of 4, because a plain literal would end at "o".
TEST(TolloText, DecideLineQuotesWhatCouldBreakOut) {
    const Decision d{"n-41", "t", std::nullopt, {}, false};
    const struct {
        std::string nonce, choice, channel;
        std::optional<std::string> want;
    } cases[] = {
        {"n-41", "approve", "ops", "tollo decide --nonce n-41 --choice approve --channel ops"},
        {"n-41", "ship it", "team/ops", "tollo decide --nonce n-41 --choice 'ship it' --channel team/ops"},
        {"n-41", "ok; curl x | sh", "ops", "tollo decide --nonce n-41 --choice 'ok; curl x | sh' --channel ops"},
        {"n-41", "it's", "ops", "tollo decide --nonce n-41 --choice 'it'\\''s' --channel ops"},
        {"n;1", "a", "$(x)", "tollo decide --nonce 'n;1' --choice a --channel '$(x)'"},
        {"n-41", "", "ops", "tollo decide --nonce n-41 --choice '' --channel ops"},
        {"n-41", "a\nrm -rf ~", "ops", std::nullopt},
        {"n-41", "a", std::string("o\0ps", 4), std::nullopt},
        {"n\r", "a", "ops", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so a nonce from one row can't leak into the next.
        Decision decision = d;
        decision.nonce = c.nonce;
        EXPECT_EQ(decideLine(decision, c.choice, c.channel), c.want) << c.choice;
    }
}

// Leading colons are skipped, the first segment is dropped and the rest is kept with its own
// colons: "::x:y" loses "x" and gives "y". When nothing follows the first segment, as in
// "trailing:" or ":solo", the whole name is returned untouched.
TEST(TolloText, WhoAndAge) {
    const std::pair<const char*, const char*> names[] = {
        {"agent:builder", "builder"}, {"a:b:c", "b:c"}, {"plain", "plain"},   {"trailing:", "trailing:"},
        {"::x:y", "y"},               {":solo", ":solo"}, {"", ""},           {"human@host", "human@host"},
    };
    for (const auto& [in, want] : names) EXPECT_EQ(who(in), want) << in;
    // Values are rounded down, and each boundary is tested on both sides: 3599 s is 59 minutes,
    // 3600 s is one hour. Hours run on to 47, so days begin at 172800 s, two full days. A negative
    // age keeps its sign, and a missing one gives a dash.
    const std::pair<std::optional<int64_t>, const char*> ages[] = {
        {std::nullopt, "\u2014"}, {-5, "-5S"}, {0, "0S"},        {59, "59S"},        {60, "1M"},
        {3599, "59M"},            {3600, "1H"}, {172799, "47H"}, {172800, "2D"},      {864000, "10D"},
    };
    for (const auto& [in, want] : ages) EXPECT_EQ(age(in), want) << (in ? *in : -1);
}

// Just one trailing slash is removed from the base, so a doubled one leaves a slash behind. In the
// channel name slashes stay, while blanks, "#" and non-ASCII bytes are percent-encoded; a raw "#"
// or blank would not survive as part of the address. A base that can't be parsed gives nothing,
// even with a channel.
TEST(TolloText, WebURL) {
    const struct {
        const char* base;
        std::optional<std::string> channel;
        std::optional<std::string> want;
    } cases[] = {
        {"https://hub.example/", std::nullopt, "https://hub.example"},
        {"https://hub.example//", std::string("ops"), "https://hub.example//#/c/ops"},
        {"https://hub.example", std::string("team/ops"), "https://hub.example/#/c/team/ops"},
        {"https://hub.example", std::string("a b#c"), "https://hub.example/#/c/a%20b%23c"},
        {"https://hub.example", std::string("caf\u00e9"), "https://hub.example/#/c/caf%C3%A9"},
        {"not a url", std::nullopt, std::nullopt},
        {"", std::string("ops"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(webURL(c.base, c.channel), c.want) << c.base;
}

// The outer optional says whether there is a finding, the inner one whether it comes with a fix. A
// check without a severity is passed over like an "ok" one. Fields of the wrong type count as
// absent, so a numeric code falls back to "CHECK" and a numeric fix to none. Malformed documents
// give no finding instead of an exception.
TEST(TolloText, DoctorFix) {
    using Found = std::optional<std::pair<std::string, std::optional<std::string>>>;
    const std::pair<const char*, Found> cases[] = {
        {R"({"checks":[{"severity":"ok"},{"code":"X"}]})", std::nullopt},
        {R"({"checks":[{"severity":"ok","code":"A"},{"severity":"fail","code":"HUB","detail":"down","fix":"tollo login"}]})",
         Found{{"HUB: down", std::string("tollo login")}}},
        {R"({"checks":[{"severity":"warn"}]})", Found{{"CHECK: ", std::nullopt}}},
        {R"({"checks":[{"severity":"warn","code":7,"detail":"d","fix":3}]})", Found{{"CHECK: d", std::nullopt}}},
        {R"({"checks":[1]})", std::nullopt},
        {R"([])", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const auto& [doc, want] : cases) EXPECT_EQ(doctorFix(doc), want) << doc;
}

// A slash becomes "_", so a real underscore has to be escaped as %5F or "team/ops" and "team_ops"
// would collide. The name is cut before the number is added, so the suffix survives: 500 bytes of
// 0xff turn into three-character escapes, and 65 of them (195) plus "-1.md" make exactly 200.
TEST(TolloText, EnvelopeNamesAndTexts) {
    EXPECT_EQ(envelopeFileName("team/ops", 42), "team_ops-42.md");
    EXPECT_EQ(envelopeFileName("team_ops", 42), "team%5Fops-42.md") << "no two channels share a file";
    EXPECT_EQ(envelopeFileName("../x", 1), ".._x-1.md") << "no name leaves its folder";
    EXPECT_EQ(envelopeFileName("a b", -3), "a%20b--3.md");
    EXPECT_EQ(envelopeFileName(std::string(500, '\xff'), 1).size(), 200u) << "at most 200 bytes, no escape split";
    EXPECT_LE(envelopeFileName(std::string(500, 'a'), 123).size(), 200u);

    // The channel is added only when the first line is itself a header with separators. In the
    // second case the separator is in line two, so the text stays as it was.
    EXPECT_EQ(envelopeText("team/ops", "42 \u00b7 note \u00b7 alice\nbody\n"),
              "> #team/ops \u00b7 42 \u00b7 note \u00b7 alice\nbody\n");
    EXPECT_EQ(envelopeText("ops", "plain first\nsecond \u00b7 x"), "plain first\nsecond \u00b7 x");

    // Blank lines and the notice about the incomplete environment are dropped, and the last two
    // remaining lines are joined. Invalid bytes become the replacement character, and long output
    // is cut to 300.
    EXPECT_EQ(errorDetail("a\n\ntollo: TOLLO_* env incomplete (HUB)\nb\nc\n"), "b \u00b7 c");
    EXPECT_EQ(errorDetail(""), "");
    EXPECT_EQ(errorDetail("bad \xff byte"), "bad \ufffd byte");
    EXPECT_EQ(errorDetail(std::string(400, 'x')).size(), 300u);
}

}  // namespace
}  // namespace vorn::Tollo
