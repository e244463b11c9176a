// The spell shield: learned words, manual words and protected ranges, in UTF-16 units.
#include "VornCore/messages/SpellShield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using Range = SpellShield::Range;
using Ranges = std::vector<Range>;

namespace {

MessagesProvider::Message msg(std::string text, std::optional<std::string> sender = std::nullopt) {
    MessagesProvider::Message m;
    m.text = std::move(text);
    if (sender) m.sender = MessagesProvider::Sender{*sender, {}, {}, {}};
    return m;
}

bool has(const std::set<std::string>& s, const std::string& w) { return s.count(w) > 0; }

}  // namespace

TEST(SpellShield, UpdateKeepsOrDropsManualWords) {
    SpellShield shield;
    shield.ignore("Zorp");  // no conversation: nothing
    EXPECT_TRUE(shield.manualTerms().empty());
    shield.update("c1", nullptr, {});
    shield.ignore("Zorp");
    EXPECT_TRUE(has(shield.contextTerms(), "DERODADODE"));
    shield.update("c1", nullptr, {msg("hello")});
    EXPECT_TRUE(has(shield.manualTerms(), "Zorp"));
    shield.update("c2", nullptr, {});
    EXPECT_TRUE(shield.manualTerms().empty());
    shield.ignore("Zorp");
    shield.update(std::nullopt, nullptr, {});
    EXPECT_TRUE(shield.manualTerms().empty());
    EXPECT_TRUE(shield.contextTerms().empty());
    EXPECT_EQ(shield.conversationID(), std::nullopt);
}

TEST(SpellShield, LearnsNamesAndRecurringNameLikeWords) {
    MessagesProvider::Thread thread;
    thread.name = "ann-marie o'neil";
    thread.members = {"Bo Kettle"};
    std::vector<MessagesProvider::Message> messages = {
        msg("Meet Quillon at noon, Quillon said", "Dee Fenwick"),  // twice in one message counts once
        msg("Brixby is here"),
        msg("see https://x.io/Quillon and `Brixby` and Zantor"),  // inside a link and a code span
        msg("Quillon again, and lowercase zantor"),
        msg("Zantor, iPhone and iPhone"),
        msg("one more iPhone"),
    };
    SpellShield shield;
    shield.update("c", &thread, messages);
    const auto& t = shield.contextTerms();
    EXPECT_TRUE(has(t, "ann-marie"));  // participants' names whatever their case
    EXPECT_TRUE(has(t, "o'neil"));
    EXPECT_TRUE(has(t, "Kettle"));
    EXPECT_TRUE(has(t, "Fenwick"));
    EXPECT_TRUE(has(t, "Quillon"));   // in two messages
    EXPECT_FALSE(has(t, "Brixby"));   // once in plain text; the other is in a code span
    EXPECT_TRUE(has(t, "Zantor"));    // two plain messages
    EXPECT_FALSE(has(t, "zantor"));   // lower case is never learned from texts
    EXPECT_TRUE(has(t, "iPhone"));    // mixed case counts as name-like
    EXPECT_FALSE(has(t, "Meet"));     // one message only
}

TEST(SpellShield, ReadsOnlyTheNewest200Messages) {
    std::vector<MessagesProvider::Message> messages = {msg("Oldword"), msg("Oldword")};
    for (int i = 0; i < 200; ++i) messages.push_back(msg("plain"));
    SpellShield shield;
    shield.update("c", nullptr, messages);
    EXPECT_FALSE(has(shield.contextTerms(), "Oldword"));
    messages.erase(messages.begin() + 2);
    shield.update("c", nullptr, messages);
    EXPECT_FALSE(has(shield.contextTerms(), "Oldword"));  // one of them is still older than the window
    messages.erase(messages.begin() + 2);
    shield.update("c", nullptr, messages);
    EXPECT_TRUE(has(shield.contextTerms(), "Oldword"));
}

TEST(SpellShield, IgnoreTakesOneWholeWord) {
    SpellShield shield;
    shield.update("c", nullptr, {});
    for (const char* refused : {"C++", "two words", "", "abc1", "x!"}) shield.ignore(refused);
    EXPECT_TRUE(shield.manualTerms().empty());
    shield.ignore("rock'n'roll");
    shield.ignore("co-op");
    shield.ignore("can\u2019t");
    EXPECT_EQ(shield.manualTerms().size(), 3u);
}

TEST(SpellShield, ProtectedRangesInUtf16) {
    SpellShield shield;
    shield.update("c", nullptr, {});
    shield.ignore("caf\u00e9");  // composed
    // The emoji takes two code units; "Vorn" is protected, "vorn" not; the decomposed form of a
    // manual word is the same word.
    std::u16string text = u"\U0001F600 Vorn vorn cafe\u0301 ok";
    EXPECT_EQ(shield.protectedRanges(text), (Ranges{{3, 4}, {13, 5}}));
}

TEST(SpellShield, NeverCorrectRanges) {
    struct Case {
        std::u16string text;
        Ranges ranges;
    };
    const Case cases[] = {
        {u"snake_case and dotted.name end.", {{0, 10}, {15, 11}}},
        {u"ask @joe or me", {{4, 4}}},
        {u"a::b x:y", {{0, 4}}},                       // "::" kept, a single colon not
        {u"~tilde co-op", {}},                          // plain words stay flaggable
        {u"path/to and back\\slash", {{0, 7}, {12, 10}}},
        {u"v2 is 42.", {{0, 2}, {6, 2}}},               // the final period is not part of it
        {u"see www.example.com now", {{4, 15}}},
        {u"HTTPS://Example.com/x?y=1", {{0, 25}}},
        {u"mailto:a@b.c", {{0, 12}}},
        {u"run `x y` now", {{4, 5}}},
        {u"open ``a ` b`` c", {{5, 9}}},
        {u"never ```closed text", {{6, 14}}},        // to the end
        {u"tail `open\n", {{5, 5}}},                   // stops before a final line end
        {u"\U0001F600 `x`", {{3, 3}}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpellShield::neverCorrectRanges(c.text), c.ranges);
}

TEST(SpellShield, CodeSpansAgreeWithTheirPattern) {
    // The one-pass scan gives what the lazy back-reference pattern gives, on short texts where that
    // pattern is cheap.
    IcuRegex pattern("(`+)[\\s\\S]*?(?:\\1(?!`)|$)");
    const std::u16string cases[] = {
        u"", u"`", u"``", u"a`b`c", u"``a`b``c", u"`a``b`", u"```a``b````c", u"`a\n", u"`a\r\n", u"`a\n\n",
        u"x`y`z`w", u"``x```", u"`\u2028", u"a ``` b ` c `` d ```", u"`a`` b ``",
    };
    for (const auto& text : cases) {
        Ranges expected;
        auto found = pattern.rangesWithin(text, IcuRegex::outsideTextLimit);
        ASSERT_TRUE(found);
        for (const auto& m : *found) expected.push_back(*m.groups[0]);
        EXPECT_EQ(SpellShield::codeSpans(text), expected) << std::string(text.begin(), text.end());
    }
    // Many unclosed runs in a long reply: one pass.
    std::u16string hostile;
    for (int i = 0; i < 50000; ++i) hostile += u"``` x ";
    EXPECT_FALSE(SpellShield::codeSpans(hostile).empty());
}

TEST(SpellShield, IntersectsAndMerges) {
    EXPECT_FALSE(SpellShield::intersects({SpellShield::notFound, 3}, {{0, 100}}));
    EXPECT_FALSE(SpellShield::intersects({2, 0}, {{0, 100}}));
    EXPECT_FALSE(SpellShield::intersects({2, 3}, {}));
    EXPECT_FALSE(SpellShield::intersects({0, 2}, {{2, 3}}));  // touching is no overlap
    EXPECT_TRUE(SpellShield::intersects({0, 3}, {{2, 3}}));
    // Touching ranges merge; empty ones disappear (seen through the public passes).
    EXPECT_EQ(SpellShield::neverCorrectRanges(u"`a`a_b"), (Ranges{{0, 6}}));
}
