// How the `agent` command reads its words: anchors, options taking the next word, positional words.
#include <gtest/gtest.h>

#include "VornCore/bridge/AgentArguments.h"

namespace vorn {
namespace {

using AgentArguments::Verb;

// The verb is the first positional word, matched with its case, and it stays in the positional
// list. An option takes the rest after its first equals sign, or else the next word, even one that
// starts with dashes.
TEST(AgentStatesArguments, OptionsAnchorsAndPositionalWords) {
    struct Case {
        std::vector<std::string> words;
        Verb verb;
        std::vector<int32_t> anchors;
        std::map<std::string, std::string> options;
        std::vector<std::string> positional;
    };
    // A repeated option keeps its last value, and a later anchors list replaces the earlier one
    // instead of adding to it. Bad entries are skipped singly: the empty one, x and 99999999999,
    // which is too large for 32 bits, go, while 12, -3 and 7 stay.
    const Case cases[] = {
        {{}, Verb::usage, {}, {}, {}},
        {{"finish"}, Verb::usage, {}, {}, {"finish"}},
        {{"STATES"}, Verb::usage, {}, {}, {"STATES"}},
        {{"states"}, Verb::states, {}, {}, {"states"}},
        {{"state", "--summary=a=b"}, Verb::state, {}, {{"summary", "a=b"}}, {"state"}},
        {{"state", "--summary", "--by"}, Verb::state, {}, {{"summary", "--by"}}, {"state"}},
        // A final "--by" has no value: it is a positional word.
        {{"state", "blocked", "--by"}, Verb::state, {}, {}, {"state", "blocked", "--by"}},
        {{"state", "--by", "a", "--by=b"}, Verb::state, {}, {{"by", "b"}}, {"state"}},
        {{"--anchors=12,,x,99999999999,-3,7", "state"}, Verb::state, {12, -3, 7}, {}, {"state"}},
        {{"--anchors=1", "--anchors=2,3", "pipeline"}, Verb::pipeline, {2, 3}, {}, {"pipeline"}},
        {{"state", "--color", "red"}, Verb::state, {}, {{"color", "red"}}, {"state"}},
    };
    for (const auto& c : cases) {
        const auto r = AgentArguments::read(c.words);
        const std::string label = c.words.empty() ? "(none)" : c.words.back();
        EXPECT_EQ(r.verb(), c.verb) << label;
        EXPECT_EQ(r.anchors, c.anchors) << label;
        EXPECT_EQ(r.options, c.options) << label;
        EXPECT_EQ(r.positional, c.positional) << label;
    }
}

// The whole word has to be a number: "42x" gives nothing rather than 42, and an empty word is
// treated like a missing one.
TEST(AgentStatesArguments, PipelinePidOnlyFromADecimalWord) {
    EXPECT_EQ(AgentArguments::read({"pipeline", "4242"}).pipelinePid(), 4242);
    EXPECT_EQ(AgentArguments::read({"pipeline", "42x"}).pipelinePid(), std::nullopt);
    EXPECT_EQ(AgentArguments::read({"pipeline"}).pipelinePid(), std::nullopt);
    EXPECT_EQ(AgentArguments::read({"pipeline", ""}).pipelinePid(), std::nullopt);
}

}  // namespace
}  // namespace vorn
