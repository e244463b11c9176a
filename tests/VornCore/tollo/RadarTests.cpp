// The radar reader over small fixture documents: what each edge of the format yields, or the line
// that refuses it; the typing rules of single fields; the derived values.
#include <gtest/gtest.h>

#include "tests/VornCore/tollo/TolloBuild.h"

#include <fstream>
#include <sstream>

#include "VornCore/tollo/Tollo.h"
#include "support/TestPaths.h"

namespace vorn::Tollo {
namespace {

// Binary mode hands the bytes to radar() untranslated, line ends included. A file that cannot be
// opened gives an empty string and no error, so a misspelt name shows up as radar()'s answer to
// empty text.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORN_FIXTURES_DIR) + "/tollo/" + name, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// ADD_FAILURE marks the test failed but does not stop it, so a refused fixture carries on as a
// default Snapshot with no channels. A test that indexes into the result needs a size ASSERT or
// at() first.
Snapshot read(const std::string& name) {
    auto r = radar(fixture(name));
    if (auto* refusal = std::get_if<Refusal>(&r)) ADD_FAILURE() << name << ": " << refusal->line();
    return std::holds_alternative<Snapshot>(r) ? std::get<Snapshot>(r) : Snapshot{};
}

// Refusals are compared by their printed line. A shape that is absent or is text has no number to
// show and prints as "?", while a numeric one is printed as it stands.
TEST(TolloRadar, RefusalsNameTheirReason) {
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"as-of-no-fraction.json", "radar document is missing as_of"},
        {"as-of-no-zone.json", "radar document is missing as_of"},
        {"top-list.json", "the poll did not print a radar document"},
        {"empty.txt", "the poll did not print a radar document"},
        {"bare-number.json", "the poll did not print a radar document"},
        {"empty-object.json", "radar shape ? \u2014 this Vorn reads shape 3; update Vorn"},
        {"shape-text.json", "radar shape ? \u2014 this Vorn reads shape 3; update Vorn"},
        {"shape-4.json", "radar shape 4 \u2014 this Vorn reads shape 3; update Vorn"},
        {"channels-non-object.json", "radar document is missing channels"},
    };
    for (const auto& c : cases) {
        auto r = radar(fixture(c.file));
        // The ASSERT guards the std::get below, which throws on a Snapshot. It also ends the test,
        // so the cases after a document that was wrongly accepted are not run.
        ASSERT_TRUE(std::holds_alternative<Refusal>(r)) << c.file;
        EXPECT_EQ(std::get<Refusal>(r).line(), c.line) << c.file;
    }
    // The line is text alone; this compares the refusal's value as well, with the offending number
    // 4 kept beside the kind.
    EXPECT_EQ(std::get<Refusal>(radar(fixture("shape-4.json"))), (Refusal{Refusal::Kind::shape, 4, ""}));
}

TEST(TolloRadar, EmptyChannelsAndIntegralShape) {
    // Both documents must read exactly alike, so nothing about how the shape number is written may
    // reach the snapshot.
    for (const char* file : {"empty-channels.json", "shape-3-point-0.json"}) {
        const Snapshot s = read(file);
        EXPECT_EQ(s.identity, "unknown");
        EXPECT_TRUE(s.authorities.empty());
        EXPECT_FALSE(s.actors);
        EXPECT_FALSE(s.satellites);
        EXPECT_TRUE(s.channels.empty());
        EXPECT_EQ(s.attentionCount, 0);
        EXPECT_EQ(s.attentionLabel(), "0");
        // A test for "no channel is known" would be true of an empty list, so blackout() has to
        // treat a document without channels as a case of its own.
        EXPECT_FALSE(s.blackout());
        EXPECT_DOUBLE_EQ(s.asOf, 1'800'000'000);  // 2027-01-15T08:00:00Z
    }
}

TEST(TolloRadar, StatusMustBeExactlyOk) {
    const Snapshot s = read("status-case.json");
    ASSERT_EQ(s.channels.size(), 3u);
    EXPECT_FALSE(s.channels[0].known);
    EXPECT_FALSE(s.channels[1].known);
    EXPECT_TRUE(s.channels[2].known);
    EXPECT_EQ(s.channels[0].attention(), 0) << "an unknown channel counts nothing";
    // The two unknown channels add nothing and the known one adds 1. The label then carries a
    // question mark, "1?", because the total leaves channels out.
    EXPECT_EQ(s.attentionCount, 1);
    EXPECT_EQ(s.unknownChannels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.attentionLabel(), "1?");
    EXPECT_EQ(needs(s).size(), 1u);
}

TEST(TolloRadar, GivenCountsAreUsedUnchanged) {
    const Snapshot s = read("counts-given.json");
    EXPECT_EQ(s.attentionCount, 7);
    EXPECT_TRUE(s.unknownChannels.empty());
    EXPECT_EQ(s.attentionLabel(), "7");
    // The two fixtures are compared as instants: this one lies 7200 seconds, or two hours, before
    // the other.
    EXPECT_DOUBLE_EQ(s.asOf, read("empty-channels.json").asOf - 7200) << "the zone offset counts";
}

TEST(TolloRadar, DroppedElementsLeaveNoGap) {
    const Snapshot s = read("dropped-elements.json");
    // The ASSERT keeps channels[0] and channels[1] below within bounds. The survivors close up, so
    // "c" is found at index 1.
    ASSERT_EQ(s.channels.size(), 2u) << "the element without a channel name is dropped";
    EXPECT_EQ(s.channels[1].name, "c");
    const Channel& a = s.channels[0];
    ASSERT_EQ(a.decisions.size(), 2u);
    EXPECT_EQ(a.decisions[0].title, "n1") << "no title: the nonce";
    // The damage stays inside the field: the decision is kept and loses its choices alone.
    EXPECT_TRUE(a.decisions[1].choices.empty()) << "a number in choices spoils the list";
    ASSERT_EQ(a.recent.size(), 1u);
    EXPECT_EQ(a.recent[0], (Envelope{5, "", "?", "five"}));
}

TEST(TolloRadar, OptionalListsAndIdentity) {
    // An absent list and an empty one are different answers, hence the optionals. A spoiled actors
    // list reads as absent, whereas satellites here is present with nothing in it. Channels are
    // treated more leniently: a bad element there is dropped by itself.
    const Snapshot actors = read("actors-non-object.json");
    EXPECT_FALSE(actors.actors) << "one non-object spoils the whole list";
    ASSERT_TRUE(actors.satellites);
    EXPECT_TRUE(actors.satellites->empty());
    const Snapshot identity = read("identity-text.json");
    EXPECT_EQ(identity.identity, "unknown");
    EXPECT_TRUE(identity.authorities.empty()) << "a top-level authorities key changes nothing";
}

TEST(TolloRadar, FieldTyping) {
    const Snapshot s = read("typing.json");
    // at() throws if the fixture was refused and the snapshot has no channels, where [] would be
    // undefined.
    const Channel& c = s.channels.at(0);
    EXPECT_FALSE(c.lastSeq) << "a boolean is no integer";
    // Comparing an optional with a value also checks presence, since an empty optional never
    // equals 3.
    EXPECT_EQ(c.listeners[0].ageS, 3) << "3.0 is the integer 3";
    EXPECT_FALSE(c.listeners[0].ttlS) << "\"3\" is text";
    EXPECT_FALSE(c.listeners[1].ageS) << "3.5 is not integral";
    EXPECT_FALSE(c.listeners[1].ttlS);
    EXPECT_TRUE(c.decisions[0].escalated) << "1 is true";
    EXPECT_FALSE(c.decisions[1].escalated) << "\"true\" is text";
    EXPECT_FALSE(c.decisions[2].escalated) << "2 is no boolean";
    // A count that cannot be read falls back to 0 here, unlike lastSeq and ageS, which become
    // empty.
    EXPECT_EQ(c.requests[0].seconders, 0) << "a boolean is no integer";
    EXPECT_EQ(c.requests[1].seconders, 4);
    EXPECT_FALSE(c.seats[0].stalled);
    EXPECT_TRUE(c.seats[1].stalled);
}

TEST(TolloRadar, FullDocument) {
    const Snapshot s = read("radar-full.json");
    EXPECT_EQ(s.identity, "vorn@studio");
    EXPECT_EQ(s.authorities, (std::vector<std::string>{"release", "ops"}));
    ASSERT_TRUE(s.actors);
    EXPECT_EQ(s.actors->at(1), (Actor{"agent:builder", "agent", {}}));
    ASSERT_TRUE(s.satellites);
    EXPECT_EQ(s.satellites->at(0).version, "1.4.2+g7ab");
    ASSERT_TRUE(s.satellites->at(0).lastSeen);
    // The quarter second has to survive parsing; whole-second times would miss this by far more
    // than the comparison tolerates.
    EXPECT_DOUBLE_EQ(*s.satellites->at(0).lastSeen, s.asOf - 30.25);
    EXPECT_EQ(s.channels.size(), 3u);
    EXPECT_EQ(s.attentionCount, 5) << "two decisions, a conflict, a blocked seat, a stalled claim on known channels";
    EXPECT_EQ(s.held(), 2);
    EXPECT_EQ(s.deaf(), 1);
    EXPECT_EQ(s.requests(), 1);
    EXPECT_EQ(s.unknownChannels, std::vector<std::string>{"dark"});
    // One unknown channel out of three is no blackout; the hand-built snapshot in the last test,
    // with both of its channels unknown, is one.
    EXPECT_FALSE(s.blackout());
    EXPECT_EQ(s.channel("team/dev")->lastSeq, 7);
    EXPECT_EQ(s.channel("nope"), nullptr);
}

TEST(TolloRadar, ByActivityAndStaleness) {
    const Snapshot s = read("by-activity.json");
    std::vector<std::string> names;
    for (const auto& c : s.byActivity()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"timed", "alpha", "zeta"}));
    // The limit itself is not yet stale: with 60 given, an age of exactly 180 seconds passes and
    // 180.001 does not. The comparison must therefore be strict.
    EXPECT_FALSE(s.stale(s.asOf + 180, 60));
    EXPECT_TRUE(s.stale(s.asOf + 180.001, 60));

    Snapshot dark;
    dark.channels = {build::channel("a", false), build::channel("b", false)};
    EXPECT_TRUE(dark.blackout());
}

}  // namespace
}  // namespace vorn::Tollo
