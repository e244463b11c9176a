// The pure half of `term`: sub-verb order, the `new` split, key bytes, answers and idle-watch steps.
#include <gtest/gtest.h>

#include "VornCore/control/TermWords.h"

namespace vorn::TermWords {
namespace {

// The whole list is compared, so adding, dropping or moving a sub-verb fails here. Matching is
// exact in case, and derodadode, though listed by itself, resolves to multi.
TEST(TermVerbs, TheTwentyNineSubVerbsInOrder) {
    const std::vector<std::string_view> expected{
        "new",  "list",  "attach", "link",  "multi", "derodadode", "commands", "structured", "move", "resume",
        "link-holder", "screen", "links", "ghost", "end", "restart", "lane", "keys", "drill", "find",
        "mode", "model", "effort", "answer", "hail", "review", "files", "bridge", "kill"};
    EXPECT_EQ(subVerbs(), expected);
    EXPECT_EQ(match("derodadode"), "multi");
    EXPECT_EQ(match("LIST"), std::nullopt);
    EXPECT_EQ(match("view"), std::nullopt);
}

// The first -- ends the options of new, and what follows is the command, kept word for word: a
// later -- or a --crew there belongs to the command. An option without a value gives nothing, and
// the first of two equal options wins.
TEST(TermVerbs, NewSplitsAtTheFirstDoubleDash) {
    EXPECT_EQ(splitNew({"--", "htop", "--crew", "X"}), (NewWords{{}, {"htop", "--crew", "X"}}));
    EXPECT_EQ(splitNew({"--crew", "X", "--", "a", "--", "b"}), (NewWords{{"--crew", "X"}, {"a", "--", "b"}}));
    EXPECT_EQ(splitNew({"--cwd"}), (NewWords{{"--cwd"}, {}}));
    EXPECT_EQ(option({"--cwd"}, "--cwd"), std::nullopt);
    EXPECT_EQ(option({"--crew", "A", "--crew", "B"}, "--crew"), "A");
    EXPECT_EQ(expandHome("~/x", "/h"), "/h/x");
    EXPECT_EQ(expandHome("/a/~", "/h"), "/a/~");
    EXPECT_EQ(target({"--yes", "API", "--fresh"}), "API");
    EXPECT_EQ(target({"--yes"}), std::nullopt);
}

TEST(TermVerbs, KeyBytesAreStrictHexPairs) {
    EXPECT_EQ(hexBytes("1B5B41"), (Bytes{0x1B, 0x5B, 0x41}));
    EXPECT_EQ(hexBytes("6563686f2068690a")->size(), 8u);
    for (const char* bad : {"", "0", "abc", "zz", "+a", "-0", " a", "0x", "1g"})
        EXPECT_EQ(hexBytes(bad), std::nullopt) << bad;
}

// Answers are typed from 1 and returned from 0, so 0 is refused. A bridge view fills one of two
// fields: STATUS the first, while STATUS-R and AGENT fill the second.
TEST(TermVerbs, AnswerIndexesAndBridgeViews) {
    EXPECT_EQ(answerIndex("1"), 0);
    EXPECT_EQ(answerIndex("SUBMIT"), 1000);
    EXPECT_EQ(answerIndex("0"), std::nullopt);
    EXPECT_EQ(answerIndex("two"), std::nullopt);
    EXPECT_EQ(answerIndex("+1"), std::nullopt);
    EXPECT_EQ(bridgeView("STATUS"), (BridgeChoice{"STATUS", std::nullopt}));
    EXPECT_EQ(bridgeView("STATUS-R"), (BridgeChoice{std::nullopt, "STATUS"}));
    EXPECT_EQ(bridgeView("AGENT"), (BridgeChoice{std::nullopt, "AGENT"}));
    EXPECT_EQ(bridgeView("status"), std::nullopt);
}

// The checks have an order. A missing agent ends the watch whatever its status, and no status text
// means it can move, even at 600. Otherwise the watch repeats until the count reaches 600, except
// for the two texts that give up at 0.
TEST(TermVerbs, IdleWatchSteps) {
    EXPECT_EQ(idleStep(false, "working", 3), IdleStep::gone);
    EXPECT_EQ(idleStep(true, std::nullopt, 600), IdleStep::move);
    EXPECT_EQ(idleStep(true, "working", 599), IdleStep::again);
    EXPECT_EQ(idleStep(true, "working", 600), IdleStep::giveUp);
    EXPECT_EQ(idleStep(true, "already in Vorn", 0), IdleStep::giveUp);
    EXPECT_EQ(idleStep(true, "TMUX can't be driven from Vorn", 0), IdleStep::giveUp);
    EXPECT_EQ(idleStep(true, "2 background task(s) running", 0), IdleStep::again);
}

}  // namespace
}  // namespace vorn::TermWords
