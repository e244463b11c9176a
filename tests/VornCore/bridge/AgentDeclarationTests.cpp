// An agent's self-declared state: what each state demands, the staleness rule, the board label and
// the file form.
#include <gtest/gtest.h>

#include "VornCore/bridge/AgentDeclaration.h"

namespace vorn {
namespace {

using State = AgentDeclaration::State;
using Opt = std::optional<std::string>;
// Short name for an absent field, to keep the table rows readable.
const Opt none;

// Each state has its own required fields, and all that are missing are named in one message, in
// that state's order: handoff lists --by before --summary. The form of --by is checked only after
// nothing is missing.
TEST(AgentDeclaration, RefusalTable) {
    // Ends in an open quote: each case adds the trimmed value and the closing quote.
    const std::string prose =
        "--by must name a seat (vorn@mbp), an actor (reviewer) or an authority (operator, can_deploy) \u2014 not prose: '";
    struct Case {
        const char* what;
        State state;
        Opt summary, next, by, evidence, looked;
        Opt expected;
    };
    // A --by value passes as one word with at most one at-sign, after trimming. A blank one is
    // missing where the state needs it and ignored in next and done. Blank means spaces and tabs
    // here, so a line break alone counts as present. For done, --looked has to hold something
    // between its commas and semicolons: " , ;, " is given but names no place, and gets its own
    // message.
    const Case cases[] = {
        {"ready with nothing", State::ready, none, none, none, none, none,
         "ready needs --summary, --by (the person/authority holding the step), --evidence (what verified it)"},
        {"handoff lists by before summary", State::handoff, none, none, none, none, none,
         "handoff needs --by (the agent/machine that has it), --summary"},
        {"next needs only next", State::next, "   ", "run the migration", none, none, none, none},
        {"next without next", State::next, "s", none, none, none, none, "next needs --next (ONE step you will take on go)"},
        {"blocked without by and summary", State::blocked, none, none, none, none, none,
         "blocked needs --by (who can unblock), --summary"},
        {"operator passes", State::blocked, "s", none, "operator", none, none, none},
        {"can_deploy passes", State::blocked, "s", none, "can_deploy", none, none, none},
        {"a seat passes", State::ready, "s", none, "vorn@mbp", "tests", none, none},
        {"blanks around are trimmed for the test", State::blocked, "s", none, "  operator  ", none, none, none},
        {"two words are prose", State::blocked, "s", none, " the operator ", none, none, prose + "the operator'"},
        {"two at-signs are prose", State::handoff, "s", none, "a@b@c", none, none, prose + "a@b@c'"},
        {"blank by in next passes", State::next, none, "go", "   ", none, none, none},
        {"blank by in done passes", State::done, "s", none, " \t", none, "backlog", none},
        {"blank by in ready is missing", State::ready, "s", none, "  ", "e", none,
         "ready needs --by (the person/authority holding the step)"},
        {"a line break alone is present", State::next, none, "\n", none, none, none, none},
        {"needs comes before prose", State::blocked, none, none, "two words", none, none,
         "blocked needs --summary"},
        {"done with two places", State::done, "s", none, none, none, "backlog; #vorn", none},
        {"done with only separators", State::done, "s", none, none, none, " , ;, ",
         "done needs --looked as a list of places (backlog, #vorn, trovel findings)"},
        {"done without looked or summary", State::done, none, none, none, none, none,
         "done needs --summary, --looked (where you looked for more work)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentDeclaration::refusal(c.state, c.summary, c.next, c.by, c.evidence, c.looked), c.expected)
            << c.what;
}

// A declaration ends when work starts again after a rest. Both idle and shell set the sawIdle
// mark, and a later busy then retires it. Busy without that mark is still the turn that made the
// declaration, and waiting or compacting neither sets the mark nor ends anything.
TEST(AgentDeclaration, ObservationRetiresADeclarationOnANewTurn) {
    struct Case {
        std::vector<std::string> statuses;
        bool keep;
        bool sawIdle;
    };
    const Case cases[] = {
        {{"idle", "busy"}, false, true},  {{"shell", "busy"}, false, true}, {{"busy"}, true, false},
        {{"busy", "busy"}, true, false},  {{"waiting"}, true, false},       {{"idle", "waiting"}, true, true},
        {{"compacting", "busy"}, true, false},
    };
    for (const auto& c : cases) {
        AgentDeclaration d("s", 1, State::next, none, "x", none, none, none, Date{});
        bool keep = true;
        // Only the last answer is kept, so the sequence is judged by what its final status leads
        // to.
        for (const auto& s : c.statuses) keep = d.observe(s);
        EXPECT_EQ(keep, c.keep) << c.statuses.front();
        EXPECT_EQ(d.sawIdle, c.sawIdle) << c.statuses.front();
    }
}

// Ready, handoff and blocked name who holds the step, with a question mark when nobody is given;
// next and done ignore the value. The label prints it untrimmed, hence the two spaces before
// vorn@mbp.
TEST(AgentDeclaration, Labels) {
    auto with = [](State s, Opt by) { return AgentDeclaration("s", 1, s, none, none, by, none, none, Date{}).label(); };
    EXPECT_EQ(with(State::ready, "operator"), "READY \u2192 operator");
    EXPECT_EQ(with(State::ready, none), "READY \u2192 ?");
    EXPECT_EQ(with(State::handoff, " vorn@mbp"), "HANDED OFF \u2192  vorn@mbp");
    EXPECT_EQ(with(State::next, "x"), "NEXT");
    EXPECT_EQ(with(State::blocked, none), "BLOCKED \u2192 ?");
    EXPECT_EQ(with(State::done, "x"), "DONE");
    EXPECT_EQ(AgentDeclaration::stateFromWord("handoff"), State::handoff);
    // The words are matched exactly, so neither a capital nor the label's own wording is accepted.
    EXPECT_FALSE(AgentDeclaration::stateFromWord("Ready"));
    EXPECT_FALSE(AgentDeclaration::stateFromWord("handed off"));
}

TEST(AgentDeclaration, FileFormIsPrettySortedAndToTheSecond) {
    // The extra 750 milliseconds show that the file drops fractions rather than rounding: 20.75
    // seconds are written as 20.
    const Date at = Date(std::chrono::seconds(1765790000)) + std::chrono::milliseconds(750);
    AgentDeclaration d("abc-123", 4242, State::blocked, "waits on review", none, " operator ", none, none, at);
    auto text = d.encoded();
    ASSERT_TRUE(text);
    // The text is compared byte for byte, so key order, indent and the missing final line feed all
    // count. Absent fields are left out instead of written as null, and the spaces around operator
    // are kept.
    EXPECT_EQ(*text,
              "{\n"
              "  \"at\": \"2025-12-15T09:13:20Z\",\n"
              "  \"by\": \" operator \",\n"
              "  \"pid\": 4242,\n"
              "  \"sawIdle\": false,\n"
              "  \"session\": \"abc-123\",\n"
              "  \"state\": \"blocked\",\n"
              "  \"summary\": \"waits on review\",\n"
              "  \"v\": 1\n"
              "}");
    auto back = AgentDeclaration::decode(*text);
    ASSERT_TRUE(back);
    AgentDeclaration cut = d;
    // Equality includes the time, so the original with its fraction would differ from what was
    // read back.
    cut.at = Date(std::chrono::seconds(1765790000));
    EXPECT_EQ(*back, cut);
}

// Time, pid, sawIdle, session, state and v are required; the text fields may be absent, and an
// unknown key such as extra is ignored.
TEST(AgentDeclaration, DecodeRefusesIncompleteOrMistypedFiles) {
    const std::string good =
        R"({"at":"2025-12-15T09:13:20Z","pid":1,"sawIdle":true,"session":"s","state":"done","v":1,"extra":[1]})";
    auto ok = AgentDeclaration::decode(good);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->sawIdle);
    EXPECT_EQ(ok->state, State::done);
    EXPECT_FALSE(ok->summary);
    // The objects each differ from a good file in one point: a missing key, a wrong type, a state
    // in capitals, a fraction of a second, or a date that isn't in the calendar or has year 0. An
    // optional field of the wrong type also refuses the whole file instead of being dropped.
    const char* bad[] = {
        R"({"at":"2025-12-15T09:13:20Z","pid":1,"session":"s","state":"done","v":1})",
        R"({"at":"2025-12-15T09:13:20Z","pid":1,"sawIdle":true,"session":"s","state":"done"})",
        R"({"at":"2025-12-15T09:13:20Z","pid":1,"sawIdle":true,"session":"s","state":"DONE","v":1})",
        R"({"at":"2025-12-15T09:13:20.5Z","pid":1,"sawIdle":true,"session":"s","state":"done","v":1})",
        R"({"at":"2025-12-15T09:13:20Z","pid":"1","sawIdle":true,"session":"s","state":"done","v":1})",
        R"({"at":"2025-12-15T09:13:20Z","pid":1,"sawIdle":true,"session":"s","state":"done","v":1,"by":7})",
        R"({"at":"2025-02-31T09:13:20Z","pid":1,"sawIdle":true,"session":"s","state":"done","v":1})",
        R"({"at":"0000-01-01T00:00:00Z","pid":1,"sawIdle":true,"session":"s","state":"done","v":1})",
        R"([1,2])",
        "not json",
    };
    for (const char* text : bad) EXPECT_FALSE(AgentDeclaration::decode(text)) << text;
}

// The clock holds 1677-09-21T00:12:44Z to 2262-04-11T23:47:16Z in whole seconds: a date outside is
// refused, never wrapped to some other time.
TEST(AgentDeclaration, DatesTheClockCannotHoldAreRefused) {
    // The bounds are the last whole seconds within 2^63 nanoseconds of 1970, about 9223372036.85
    // seconds either way. Each bound is paired with its neighbour one second further out.
    struct Case {
        const char* at;
        std::optional<long long> unix;
    } cases[] = {
        {"1677-09-21T00:12:44Z", -9223372036LL},
        {"1677-09-21T00:12:43Z", std::nullopt},
        {"1012-12-15T09:13:20Z", std::nullopt},
        {"2262-04-11T23:47:16Z", 9223372036LL},
        {"2262-04-11T23:47:17Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"({"at":")") + c.at + R"(","pid":1,"sawIdle":true,"session":"s","state":"done","v":1})";
        auto decoded = AgentDeclaration::decode(text);
        // Asserted so that the lines below can read both optionals once the refused dates have
        // been passed over.
        ASSERT_EQ(decoded.has_value(), c.unix.has_value()) << c.at;
        if (!decoded) continue;
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(decoded->at.time_since_epoch()).count(), *c.unix) << c.at;
        // Writing the date back has to work at the very edges too, where an intermediate step in
        // finer units could overflow.
        auto again = AgentDeclaration::decode(*decoded->encoded());
        ASSERT_TRUE(again) << c.at;
        EXPECT_EQ(*again, *decoded) << c.at;
    }
}

}  // namespace
}  // namespace vorn
