// Desk-tool plans, run summaries, the follow-up resolver, the agent's reply split and the permits.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/ask/AskAgentPermit.h"
#include "VornCore/ask/AskAgentReply.h"
#include "VornCore/ask/ChoiceResolver.h"
#include "VornCore/ask/KespPlan.h"

namespace vorn {
namespace {

using Json = nlohmann::json;
using C = KespPlan::Case;

// Builds the text of a successful answer. The match object is left out altogether unless given,
// which differs from a match that says unique is false; both cases are tested.
std::string find(Json results, std::optional<Json> match = std::nullopt) {
    Json answer = {{"verdict", "FOUND"}, {"results", results}};
    if (match) answer["match"] = *match;
    return answer.dump();
}

// The keys of extra are merged last and replace the defaults. A record has no irreversible key
// unless the caller adds one, and the tests below depend on that gap.
Json record(const std::string& id, const std::string& kind, Json extra = Json::object()) {
    Json r = {{"id", id}, {"label", "L " + id}, {"kind", kind}};
    r.update(extra);
    return r;
}

// A plan runs at once only when the match is unique and the record says outright that it is not
// irreversible. Doubt leads to a pick, and a setting may lead to a choice of values or to
// Settings.
TEST(KespPlan, PlansTable) {
    const Json unique = {{"unique", true}};
    const Json reversible = {{"irreversible", false}};
    Json fiveRows = Json::array();
    for (int i = 0; i < 5; ++i) fiveRows.push_back(record("r" + std::to_string(i), "system.state", reversible));
    // The description is the same whatever id is asked for; the parameters are captured by copy,
    // so the returned function outlives the call's argument.
    auto describeWith = [](Json params) {
        return [params](const std::string&) -> std::optional<Json> { return Json{{"x_params", params}}; };
    };
    // One parameter with two allowed values, the form that turns a setting into a choice. The same
    // data is also passed as JSON text through dump, and has to give the same values.
    const Json onOff = Json::array({{{"name", "v"}, {"enum", {"true", "false"}}}});
    struct Case {
        std::string name;
        std::string answer;
        KespPlan::Describe describe;
        C want;
        size_t rows;
        std::vector<std::string> values;
    };
    // Rows are capped, so five results leave 3. Arguments don't stop a reversible record from
    // running, but human-required authority does, even on a reversible one. Five values or two
    // parameters are no simple choice and fall back to a pick. An answer whose verdict isn't FOUND
    // gives no rows although its results hold one.
    const Case cases[] = {
        {"five results, no match", find(fiveRows), nullptr, C::pick, 3, {}},
        {"unique without irreversible never runs", find({record("a", "system.pane")}, unique), nullptr, C::pick, 1, {}},
        {"unique reversible pane runs", find({record("a", "system.pane", reversible)}, unique), nullptr, C::runNow, 1, {}},
        {"unique reversible with args runs", find({record("a", "x", {{"irreversible", false}, {"args", {{"b", 2}, {"a", "x"}}}})}, unique),
         nullptr, C::runNow, 1, {}},
        {"irreversible state never runs", find({record("a", "system.state", {{"irreversible", true}})}, unique), nullptr, C::pick, 1, {}},
        {"human-required", find({record("a", "system.setting", {{"irreversible", false}, {"authority", "human-required"}})}, unique),
         nullptr, C::settings, 1, {}},
        {"setting with two values", find({record("a", "system.setting", reversible)}, unique), describeWith(onOff), C::choose, 1,
         {"true", "false"}},
        {"params as JSON text", find({record("a", "system.setting", reversible)}, unique), describeWith(onOff.dump()), C::choose, 1,
         {"true", "false"}},
        {"five values give a pick", find({record("a", "system.setting", reversible)}, unique),
         describeWith(Json::array({{{"enum", {"1", "2", "3", "4", "5"}}}})), C::pick, 1, {}},
        {"two params give a pick", find({record("a", "system.setting", reversible)}, unique),
         describeWith(Json::array({{{"enum", {"a", "b"}}}, {{"enum", {"a", "b"}}}})), C::pick, 1, {}},
        {"unique false", find({record("a", "system.pane", reversible)}, Json{{"unique", false}}), nullptr, C::pick, 1, {}},
        {"not found", Json{{"verdict", "MISSING"}, {"results", Json::array({record("a", "x")})}}.dump(), nullptr, C::none, 0, {}},
        {"empty results", find(Json::array()), nullptr, C::none, 0, {}},
        {"not JSON", "kesp: error", nullptr, C::none, 0, {}},
        {"empty", "", nullptr, C::none, 0, {}},
    };
    for (const auto& c : cases) {
        KespPlan plan = KespPlan::plan(c.answer, c.describe);
        EXPECT_EQ(plan.kind, c.want) << c.name;
        EXPECT_EQ(plan.rows.size(), c.rows) << c.name;
        EXPECT_EQ(plan.values, c.values) << c.name;
    }
}

// Missing or mistyped fields get fallbacks: the label 5 is no text, so the id takes its place, and
// without an id a question mark does. A record silent about irreversible counts as irreversible,
// which keeps it from running unasked.
TEST(KespPlan, RowsAlsoAndFixCommand) {
    auto row = KespPlan::Row::from(Json{{"id", "state.x"}, {"label", 5}, {"latency", "slow"}, {"args", {{"z", 4.0}, {"a", 3.5}, {"m", true}}}});
    EXPECT_EQ(row.label, "state.x");
    EXPECT_EQ(row.latency, "slow");
    EXPECT_TRUE(row.irreversible);
    // Only the values are kept, in the order of their keys a, m, z, and the whole number 4.0
    // prints without a fraction.
    EXPECT_EQ(row.args, (std::vector<std::string>{"3.5", "true", "4"}));
    EXPECT_EQ(KespPlan::Row::from(Json::object()).label, "?");
    auto also = KespPlan::also(find({record("a", "x")}, Json{{"also", record("b", "y")}}));
    ASSERT_TRUE(also);
    EXPECT_EQ(also->id, "b");
    // A missing second suggestion gives nothing rather than an empty row.
    EXPECT_FALSE(KespPlan::also(find({record("a", "x")})));
    EXPECT_EQ(KespPlan::fixCommand(R"({"fix_command":"kesp shortcuts install"})"), "kesp shortcuts install");
    EXPECT_FALSE(KespPlan::fixCommand(R"({"fix_command":3})"));
}

// A summary is a sign and word for the verdict, then the reason or up to four values, in key
// order. In the long case the empty object a is skipped, b to e are shown, and f is dropped as the
// fifth.
TEST(KespPlan, SummariesTable) {
    struct Case {
        std::string run;
        std::string want;
    };
    // Text that is valid JSON but no object, such as [1], counts as no answer. Two reasons for a
    // refusal replace the usual wording, and an empty reason adds no separator. Numbers get at
    // most one decimal: 2.25 lies exactly between two and rounds to the even digit, 2.2.
    const Case cases[] = {
        {"", "no answer from kesp"},
        {"[1]", "no answer from kesp"},
        {R"({"verdict":"Verified","after":{"summary":{"f":1,"e":"x","d":[ "w", 4.0],"c":3.5,"b":true,"a":{}}}})",
         "\u2713 verified \u00B7 b true \u00B7 c 3.5 \u00B7 d w 4 \u00B7 e x"},
        {R"({"verdict":"query"})", "\u2713"},
        {R"({"verdict":"mismatched","why":"volume stuck"})", "\u2260 mismatched \u00B7 volume stuck"},
        {R"({"verdict":"unverifiable"})", "? unverifiable"},
        {R"({"verdict":"refused"})", "\u2298 refused"},
        {R"({"verdict":"refused","why":"human-required"})", "\u2197 opened in Settings \u2014 finish there"},
        {R"({"verdict":"refused","why":"not-runnable"})", "\u2298 kesp knows this but can't switch it yet \u2014 asked kesp"},
        {R"({"verdict":"odd","why":""})", "odd"},
        {R"({})", "?"},
        {R"({"verdict":"query","after":{"summary":{"pct":[81, 2.25]}}})", "\u2713 \u00B7 pct 81 2.2"},
    };
    for (const auto& c : cases) EXPECT_EQ(KespPlan::summary(c.run), c.want) << c.run;
}

// Answers are tried against the position, the values and the titles, and the index returned counts
// from 0. An answer that fits no choice, or more than one, resolves to nothing.
TEST(ChoiceResolver, AnswersTable) {
    using A = ChoiceResolver::Answer;
    const std::vector<std::string> three = {"Display", "Sound", "Network"};
    const std::vector<std::string> onOff = {"On", "Off"};
    const std::vector<std::string> tf = {"true", "false"};
    struct Case {
        std::string answer;
        std::vector<std::string> values, titles;
        std::optional<A> want;
    };
    // "yes" finds the true value or the On title wherever it stands, and "off" gives 0 or 1 with
    // the order of the list. A part of a title needs some length: "soun" finds Sound, but "net" is
    // too short. "work" lies in both Network and Workspace, so it picks neither. "number four" is
    // past the three choices and isn't clamped.
    const Case cases[] = {
        {"the second one", {}, three, A::pick(1)},
        {"The second one!", {}, three, A::pick(1)},
        {"computer cancel", {}, three, A::cancel()},
        {"Never mind.", {}, three, A::cancel()},
        {"number four", {}, three, std::nullopt},
        {"fourth", {}, three, std::nullopt},
        {"yes", tf, onOff, A::pick(0)},
        {"yes", {}, onOff, A::pick(0)},
        {"off", {"false", "true"}, {"Off", "On"}, A::pick(0)},
        {"off", {}, onOff, A::pick(1)},
        {"turn it on", {}, three, std::nullopt},
        {"network", {}, three, A::pick(2)},
        {"soun", {}, three, A::pick(1)},
        {"work", {}, {"Network", "Workspace"}, std::nullopt},
        {"net", {}, three, std::nullopt},
        {"  ?!  ", {}, three, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ChoiceResolver::resolve(c.answer, c.values, c.titles), c.want) << c.answer;
    EXPECT_EQ(A::pick(2).describe(), "pick(2)");
}

TEST(AskAgentReply, SplitsTable) {
    using S = AskAgentReply::Split;
    struct Case {
        std::string reply;
        S want;
    };
    // Only the last SAY line is taken out, whatever its case or indent; an earlier one stays in
    // the body. An empty one is removed but gives no spoken text.
    const Case cases[] = {
        {"It is 21 \u00B0C.\nSAY: Twenty-one degrees.", {"It is 21 \u00B0C.", "Twenty-one degrees."}},
        {"Body\n  say: Done.  ", {"Body", "Done."}},
        {"SAY: first\nmiddle\nSAY: second", {"SAY: first\nmiddle", "second"}},
        {"Body\nSAY:", {"Body", std::nullopt}},
        {"  just text \n", {"just text", std::nullopt}},
        {"SAY: only", {"", "only"}},
    };
    for (const auto& c : cases) EXPECT_EQ(AskAgentReply::split(c.reply), c.want) << c.reply;
}

// The text has to be the full LINK prefix followed by a complete record id. A tail such as "; rm",
// an id cut by an ellipsis, an empty id or another prefix yields no record, and so does a detail
// beside an otherwise good text.
TEST(AskAgentPermit, OnlyTheLaneStreamsKespRunTextNamesARecord) {
    struct Case {
        std::string text;
        std::optional<std::string> detail;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"LINK \u00B7 kesp kesp run \u00B7 state.resources", std::nullopt, "state.resources"},
        {"LINK \u00B7 kesp kesp run \u00B7 system.volume", std::nullopt, "system.volume"},
        {"LINK \u00B7 kesp kesp run \u00B7 state.x", "rm -rf ~", std::nullopt},
        {"BASH \u00B7 echo kesp run \u00B7 state.x", std::nullopt, std::nullopt},
        {"LINK \u00B7 kesp kesp run \u00B7 state.x; rm", std::nullopt, std::nullopt},
        {"LINK \u00B7 kesp kesp run \u00B7 state.resour\u2026", std::nullopt, std::nullopt},
        {"LINK \u00B7 kesp kesp run \u00B7 ", std::nullopt, std::nullopt},
        {"permission", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The optional is converted by hand to one holding a view. The view points into the case,
        // which lives until the loop ends.
        std::optional<std::string_view> detail;
        if (c.detail) detail = *c.detail;
        EXPECT_EQ(AskAgentPermit::kespRunRecord(c.text, detail), c.want) << c.text;
    }
}

}  // namespace
}  // namespace vorn
