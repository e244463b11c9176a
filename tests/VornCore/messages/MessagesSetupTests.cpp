// The messages service setup model: status, pairing and step answers, and the setup rows.
#include "VornCore/messages/MessagesSetup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn::MessagesSetup;

namespace {

// Builds an answer with three steps in a fixed order, where only the bridge's ok varies. An empty
// mode leaves the driver object out altogether instead of sending an empty mode. The bridge
// carries its fix text even when it is ok, which the row tests rely on. The mode is pasted in
// unescaped, so it must not hold quotes or backslashes.
std::string statusJSON(const std::string& mode, bool bridgeOK = true) {
    std::string driver = mode.empty() ? "" : ", \"driver\": {\"mode\": \"" + mode + "\"}";
    return R"({"v": 1, "state": "ok", "steps": [{"id": "cookies", "ok": true}, {"id": "pairing", "ok": true},
               {"id": "bridge", "ok": )" + std::string(bridgeOK ? "true" : "false") + R"(, "fix": "restart it"}])" +
           driver + R"(, "provider": "plexa provider"})";
}

// Rows as "id state action" words.
std::vector<std::string> shape(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        std::string action;
        // There is no default: a kind added to the enum without a case here leaves action empty,
        // so its word ends in a bare space and matches no expected shape.
        switch (r.action.kind) {
            // Only run carries a step, so an expected "run:bridge" also checks which step the
            // action starts.
            case Row::Action::Kind::run: action = "run:" + r.action.step; break;
            case Row::Action::Kind::install: action = "install"; break;
            case Row::Action::Kind::signIn: action = "signIn"; break;
            case Row::Action::Kind::none: action = "none"; break;
        }
        out.push_back(r.id + " " + std::string(rawValue(r.state)) + " " + action);
    }
    return out;
}

using Shape = std::vector<std::string>;

}  // namespace

TEST(MessagesSetup, StatusAnswers) {
    // Each text breaks one condition: the version must be 1, the state a string, the steps an
    // array, and the whole text a JSON object. A failure in any of them rejects the entire answer,
    // unlike a bad step below.
    for (const char* bad : {R"({"v": 2, "state": "ok", "steps": []})", R"({"state": "ok", "steps": []})",
                            R"({"v": 1, "state": "ok"})", R"({"v": 1, "state": "ok", "steps": {}})",
                            R"({"v": 1, "state": 3, "steps": []})", R"([1])", "nope"})
        EXPECT_EQ(status(bad), std::nullopt) << bad;
    // Step "a" lacks ok and the last one lacks an id, so both go. Step "b" has a number as its
    // detail, which costs it only that detail: the step stays, with nullopt there.
    auto s = status(R"({"v": 1, "state": "ok", "steps": [{"id": "a"}, {"id": "b", "ok": true, "detail": 4}, {"ok": true}]})");
    ASSERT_TRUE(s);
    // An ASSERT because the next line indexes steps[0], which must not run on an empty list.
    ASSERT_EQ(s->steps.size(), 1u);  // the step without ok dropped, its sibling kept
    EXPECT_EQ(s->steps[0], (Step{"b", true, std::nullopt, std::nullopt}));
    EXPECT_FALSE(s->quiet());
    EXPECT_FALSE(s->ready());  // every step ok but no driver
    // All three steps are ok here, so the driver's mode alone makes the difference between this
    // answer and the quiet one.
    EXPECT_FALSE(status(statusJSON("loud"))->ready());
    EXPECT_TRUE(status(statusJSON("quiet"))->ready());
    EXPECT_EQ(status(statusJSON("quiet"))->provider, "plexa provider");
    // Cookies and pairing are ok, so the first step still open is the bridge.
    EXPECT_EQ(status(statusJSON("quiet", false))->due()->id, "bridge");
}

TEST(MessagesSetup, PairingAndStepAnswers) {
    // Without expires_in the lifetime is 30.
    EXPECT_EQ(pairEvent(R"({"shape": "star"})"), (PairEvent{PairEvent::Kind::shape, "star", 30, false, {}}));
    // A number inside a string is not converted: "9" counts as absent and gives 30 again, not 9.
    EXPECT_EQ(pairEvent(R"({"shape": "star", "expires_in": "9"})")->expiresIn, 30);
    EXPECT_EQ(pairEvent(R"({"shape": "star", "expires_in": 12})")->expiresIn, 12);
    // A refused pairing is still a done event; the fourth field, not the kind, tells success from
    // failure.
    EXPECT_EQ(pairEvent(R"({"paired": false})"), (PairEvent{PairEvent::Kind::done, "", 0, false, std::nullopt}));
    // A shape that is not a string does not make a shape event, so the reader goes on to paired
    // and takes its detail.
    EXPECT_EQ(pairEvent(R"({"shape": 3, "paired": true, "detail": "ok"})"),
              (PairEvent{PairEvent::Kind::done, "", 0, true, "ok"}));
    EXPECT_EQ(pairEvent(R"({"other": 1})"), std::nullopt);
    // One line feed after the object is accepted, as a program printing a line would leave it.
    EXPECT_EQ(stepOK("{\"ok\": true}\n"), (StepAnswer{true, std::nullopt}));
    EXPECT_EQ(stepOK("{\"ok\": false, \"detail\": \"why\"}"), (StepAnswer{false, "why"}));
    // Two answers are refused even though each is valid alone and they agree.
    EXPECT_EQ(stepOK("{\"ok\": true}\n{\"ok\": true}\n"), std::nullopt);
    // The ok value must be a JSON boolean; 1 does not stand for true.
    EXPECT_EQ(stepOK("{\"ok\": 1}"), std::nullopt);
}

TEST(MessagesSetup, Rows) {
    struct Case {
        bool installed;
        std::optional<Status> status;
        bool profileReady;
        Shape rows;
    };
    // Builds a Status directly, without the JSON reader, and sets the mode to quiet so that only
    // the steps' own ok values decide the rows.
    auto steps = [](std::vector<Step> s) { return Status{"ok", std::move(s), "quiet", std::nullopt}; };
    const Case cases[] = {
        {false, std::nullopt, false,
         {"install todo install", "cookies blocked none", "pairing blocked none", "bridge blocked none"}},
        {true, std::nullopt, false,
         {"install done none", "cookies todo signIn", "pairing blocked none", "bridge blocked none"}},
        {true, std::nullopt, true,
         {"install done none", "cookies todo run:cookies", "pairing blocked none", "bridge blocked none"}},
        {true, status(statusJSON("quiet")), false,
         {"install done none", "cookies done none", "pairing done none", "bridge done none"}},
        {true, status(statusJSON("loud")), false,
         {"install done none", "cookies done none", "pairing done none", "bridge todo run:bridge"}},
        {false, status(statusJSON("quiet")), false,
         {"install todo install", "cookies blocked none", "pairing blocked none", "bridge blocked none"}},
        // Only one todo; a done step after it stays done; an unknown due step has no action.
        {true, steps({{"mystery", false, {}, {}}, {"pairing", true, {}, {}}, {"bridge", false, {}, {}}}), false,
         {"install done none", "mystery todo none", "pairing done none", "bridge blocked none"}},
        {true, steps({}), false, {"install done none"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(rows(c.installed, c.status, c.profileReady)), c.rows);
}

TEST(MessagesSetup, RowTexts) {
    // The install row comes first, so the status's step n is at index n + 1 and the bridge, step
    // 2, is at 3.
    auto loud = rows(true, status(statusJSON("loud")), true);
    ASSERT_EQ(loud.size(), 4u);
    // The step has no detail of its own and is ok, so the "Now:" text here comes from the driver's
    // mode, placed on a new line after the blurb.
    EXPECT_EQ(loud[3].detail,
              "Runs the bridge in quiet mode, so your phone and watch keep buzzing for new texts.\n"
              "Now: running WITHOUT quiet mode");
    EXPECT_EQ(loud[3].fix, "restart it");
    EXPECT_EQ(loud[3].title, "START THE BRIDGE");
    EXPECT_EQ(loud[0].detail, blurbs().at("install"));
    // Neither id has a blurb or a title of its own: the title falls back to the id in capitals,
    // and the detail holds only what the step reports.
    auto odd = rows(true, Status{"ok", {{"mystery", false, "waiting", "do x"}, {"other", false, {}, {}}}, "quiet", {}},
                    false);
    EXPECT_EQ(odd[1].title, "MYSTERY");
    EXPECT_EQ(odd[1].detail, "Now: waiting");
    EXPECT_EQ(odd[1].fix, "do x");
    // With no blurb and no reported detail the text is empty, without a dangling "Now:".
    EXPECT_EQ(odd[2].detail, "");
    // A done step shows no "Now:" line and no fix.
    auto done = rows(true, Status{"ok", {{"pairing", true, "paired", "x"}}, "quiet", {}}, false);
    EXPECT_EQ(done[1].detail, blurbs().at("pairing"));
    EXPECT_EQ(done[1].fix, std::nullopt);
    // The profile name holds a space and stays one argument, so no shell quoting is involved.
    EXPECT_EQ(verbs().at("cookies"), (std::vector<std::string>{"cookies", "--profile", "Vorn Messages"}));
    EXPECT_EQ(stepStateFromRaw("todo"), StepState::todo);
    // Raw names are matched with their case.
    EXPECT_EQ(stepStateFromRaw("Todo"), std::nullopt);
}
