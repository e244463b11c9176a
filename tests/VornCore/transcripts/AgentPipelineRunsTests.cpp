/*
 * Builds short transcripts as JSON lines and checks the pipeline runs that AgentPipeline reads out
 * of them. The helpers write one row each: a Bash call, its result, or the later notification
 * about a background command. All three are tied together by the tool use id, so a row only has an
 * effect on the call whose id it repeats. runsOf joins the rows in the order given and passes them
 * through AgentStream::rows to AgentPipeline::runs, so the order of the lines is part of each
 * case. The later tests also call the notification and result readers and the JSON coding
 * directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/AgentPipeline.h"

namespace vorn {
namespace {

using PipelineRun = AgentPipeline::Run;
using AgentPipeline::Stage;
using AgentPipeline::State;

// The id is what a later result or notice must repeat to reach this call. A null ts or description
// leaves its key out of the row altogether, which is how the cases without times or labels are
// made.
std::string bash(const std::string& id, const std::string& command, const char* ts = nullptr,
                 const char* description = nullptr) {
    Json input = {{"command", command}};
    if (description) input["description"] = description;
    Json row = {{"type", "assistant"},
                {"message", {{"content", Json::array({{{"type", "tool_use"}, {"id", id}, {"name", "Bash"}, {"input", input}}})}}}};
    if (ts) row["timestamp"] = ts;
    return row.dump();
}

// The error flag sits inside the content block, but the interruption is written on the row itself,
// outside the message, and only when it is true.
std::string result(const std::string& id, const std::string& text, bool error, const char* ts = nullptr,
                   bool interrupted = false) {
    Json row = {{"type", "user"},
                {"message", {{"content", Json::array({{{"type", "tool_result"}, {"tool_use_id", id}, {"content", text}, {"is_error", error}}})}}}};
    if (ts) row["timestamp"] = ts;
    if (interrupted) row["toolUseResult"] = {{"interrupted", true}};
    return row.dump();
}

// The exit text goes into the summary, so an empty one makes a notification whose status alone can
// settle the command. Here the message content is a plain string, not an array of blocks as in
// result.
std::string notice(const std::string& id, const std::string& status, const std::string& exit, const char* ts) {
    std::string text = "<task-notification>\n<tool-use-id>" + id + "</tool-use-id>\n<status>" + status +
                       "</status>\n<summary>Background command finished " + exit + "</summary>\n</task-notification>";
    return Json{{"type", "user"}, {"timestamp", ts}, {"message", {{"content", text}}}}.dump();
}

// Each row must end in a line feed to stay a line of its own; dump() without an indent writes no
// line breaks inside a row.
std::vector<PipelineRun> runsOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return AgentPipeline::runs(AgentStream::rows(text));
}

// One command that names two stages gives one run for each, build before test, with the same
// times, label and tallies. That is why only the stage changes between the two comparisons. A
// command that matches no stage, such as ls -la, gives no run.
TEST(AgentPipelineRuns, BuildAndTestFromOneCommand) {
    auto runs = runsOf({bash("t1", "npm run build && npm test", "2025-06-01T10:00:00.000Z"),
                        result("t1", "ok", false, "2025-06-01T10:00:05.000Z")});
    ASSERT_EQ(runs.size(), 2u);
    PipelineRun expected{Stage::build, State::passed, test::at("2025-06-01T10:00:00.000Z"), test::at("2025-06-01T10:00:05.000Z"),
                 "npm run build && npm test", 0, 1, 0};
    EXPECT_EQ(runs[0], expected);
    expected.stage = Stage::test;
    EXPECT_EQ(runs[1], expected);
    EXPECT_TRUE(runsOf({bash("t1", "ls -la"), result("t1", "x", false)}).empty());
    EXPECT_TRUE(AgentPipeline::runs({}).empty());
}

// A readable exit code decides first: "Exit code 130" is a failure with code 130 even though the
// row says interrupted. Without a code, an interruption gives stopped whether or not the error
// flag is set, and only then does the error flag give failed.
TEST(AgentPipelineRuns, FailuresExitCodesAndInterrupts) {
    struct Case {
        std::string text;
        bool error;
        bool interrupted;
        State state;
        std::optional<std::int64_t> exit;
    } cases[] = {
        {"Exit code 2\nboom", true, false, State::failed, 2},
        {"Exit code", true, false, State::failed, std::nullopt},
        {"something broke", true, false, State::failed, std::nullopt},
        {"something broke", true, true, State::stopped, std::nullopt},
        {"Exit code 130", true, true, State::failed, 130},
        {"fine", false, true, State::stopped, std::nullopt},
    };
    for (const auto& c : cases) {
        auto runs = runsOf({bash("t", "make test", nullptr, "Run tests"), result("t", c.text, c.error, nullptr, c.interrupted)});
        ASSERT_EQ(runs.size(), 1u) << c.text;
        EXPECT_EQ(runs[0].state, c.state) << c.text;
        EXPECT_EQ(runs[0].exit, c.exit) << c.text;
        // A description replaces the command text as the label of the run.
        EXPECT_EQ(runs[0].command, "Run tests");
        // Each case holds a single command, so the tally is 1 or 0, and a stopped command does not
        // count as a failure.
        EXPECT_EQ(runs[0].failures, c.state == State::failed ? 1 : 0) << c.text;
    }
}

TEST(AgentPipelineRuns, TalliesAndTakingBack) {
    // Commands of the same stage fold into one run: three attempts, one of them failed, under the
    // label of the latest.
    auto three = runsOf({bash("a", "npm test"), result("a", "ok", false), bash("b", "npm test"),
                         result("b", "Exit code 1", true), bash("c", "npm test -- --watch=false"), result("c", "ok", false)});
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].command, "npm test -- --watch=false");
    EXPECT_EQ(three[0].runs, 3);
    EXPECT_EQ(three[0].failures, 1);

    // A refused call never ran, so its attempt is taken back: the count returns from 2 to 1 and
    // the run shows call a again, still running because a has no result. When the refused call was
    // the only one, no run is left.
    auto back = runsOf({bash("a", "npm test"), bash("b", "npm test"), result("b", "User rejected the tool use", true)});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].command, "npm test");
    EXPECT_EQ(back[0].state, State::running);
    EXPECT_EQ(back[0].runs, 1);
    EXPECT_TRUE(runsOf({bash("b", "npm test"), result("b", "PreToolUse: blocked", true)}).empty());
    // A second result for the same command changes nothing.
    auto twice = runsOf({bash("a", "npm test"), result("a", "ok", false), result("a", "Exit code 1", true)});
    EXPECT_EQ(twice[0].state, State::passed);
    EXPECT_EQ(twice[0].failures, 0);
}

// The first result only says that the command went to the background, so it must not settle the
// run. The notification does, and its time becomes the end. An exit code in the summary outranks
// the status: a completed command with exit code 1 has failed.
TEST(AgentPipelineRuns, BackgroundCommandsSettleOnNotifications) {
    const auto start = bash("bg", "npm run build", "2025-06-01T10:00:00.000Z");
    const auto background = result("bg", "Command running in background with ID: 7", false);
    auto running = runsOf({start, background});
    EXPECT_EQ(running[0].state, State::running);
    auto passed = runsOf({start, background, notice("bg", "completed", "exit code 0", "2025-06-01T10:01:00.000Z")});
    EXPECT_EQ(passed[0].state, State::passed);
    EXPECT_EQ(passed[0].exit, 0);
    EXPECT_EQ(passed[0].ended, test::at("2025-06-01T10:01:00.000Z"));
    auto failed = runsOf({start, background, notice("bg", "Completed", "exit code 1", "2025-06-01T10:01:00.000Z")});
    EXPECT_EQ(failed[0].state, State::failed);
    EXPECT_EQ(failed[0].failures, 1);
    auto killed = runsOf({start, background, notice("bg", "killed", "", "2025-06-01T10:01:00.000Z")});
    EXPECT_EQ(killed[0].state, State::stopped);
    // A status of running is no final word and leaves the run open.
    auto stillRunning = runsOf({start, background, notice("bg", "running", "", "2025-06-01T10:01:00.000Z")});
    EXPECT_EQ(stillRunning[0].state, State::running);
    // An attachment carries notifications too, and a settled command ignores later ones.
    std::string attached = Json{{"type", "attachment"},
                                {"attachment", {{"type", "queued_command"},
                                                {"prompt", "<task-notification><tool-use-id>bg</tool-use-id><status>failed</status></task-notification>"}}}}
                               .dump();
    EXPECT_EQ(runsOf({start, background, attached})[0].state, State::failed);
    EXPECT_EQ(runsOf({start, result("bg", "ok", false), attached})[0].state, State::passed);
}

TEST(AgentPipelineRuns, NotificationsAndResultReaders) {
    // The second notification names no tool use id and is dropped, hence two notices from three
    // blocks. Neither the capitalised "Exit code 1" nor "1-2" is read as an exit code here, so the
    // completed status decides and both pass.
    auto n = AgentPipeline::notifications(
        "intro <task-notification><tool-use-id>a</tool-use-id><status>completed</status> Exit code 1</task-notification>"
        "<task-notification><status>completed</status></task-notification>"
        "<task-notification><tool-use-id>c</tool-use-id><status>completed</status>exit code 1-2</task-notification>");
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], (AgentPipeline::Notice{"a", State::passed, std::nullopt}));
    EXPECT_EQ(n[1], (AgentPipeline::Notice{"c", State::passed, std::nullopt}));
    EXPECT_TRUE(AgentPipeline::notifications("no marker").empty());
    // For results the capitalised form is the one that counts. A minus sign and trailing text are
    // accepted, while a number too large for 64 bits gives no code.
    EXPECT_EQ(AgentPipeline::exitCode("Exit code -3 x"), -3);
    EXPECT_EQ(AgentPipeline::exitCode("exit code 3"), std::nullopt);
    EXPECT_EQ(AgentPipeline::exitCode("Exit code 99999999999999999999"), std::nullopt);
    // The refusal must stand at the very start of the text; one leading space is enough to miss
    // it.
    EXPECT_TRUE(AgentPipeline::refused("<tool_use_error>x"));
    EXPECT_FALSE(AgentPipeline::refused(" User rejected"));
}

// The gate tool counts as a test run although it has no command. Its label is built from the name
// argument, with "run" standing in when there is none.
TEST(AgentPipelineRuns, GateToolAndLabels) {
    auto gate = [](Json input) {
        return Json{{"type", "assistant"},
                    {"message", {{"content", Json::array({{{"type", "tool_use"}, {"id", "g"}, {"name", "mcp__project__vell_gate_run"}, {"input", input}}})}}}}
            .dump();
    };
    EXPECT_EQ(runsOf({gate({{"name", "release"}})})[0].command, "vell gate release");
    EXPECT_EQ(runsOf({gate(Json::object())})[0].command, "vell gate run");
    EXPECT_EQ(runsOf({gate(Json::object())})[0].stage, Stage::test);
    // A description of blanks alone gives the label "shell", not an empty label.
    EXPECT_EQ(runsOf({bash("t", "make", nullptr, "   ")})[0].command, "shell");
    // Times without fractional seconds are not read, so both ends stay empty, yet the result still
    // settles the run.
    auto noTimes = runsOf({bash("t", "make", "2025-06-01T10:00:00Z"), result("t", "ok", false, "2025-06-01T10:00:01Z")});
    EXPECT_EQ(noTimes[0].at, std::nullopt);
    EXPECT_EQ(noTimes[0].ended, std::nullopt);
    EXPECT_EQ(noTimes[0].state, State::passed);
}

TEST(AgentPipelineRuns, DerivedCodingRoundTrips) {
    PipelineRun run{Stage::deploy, State::failed, test::at("2025-06-01T10:00:00.500Z"), std::nullopt, "ship", 3, 2, 1};
    Json j = AgentPipeline::toJson(run);
    EXPECT_EQ(j["stage"], "deploy");
    EXPECT_FALSE(j.contains("ended"));
    // Dates are coded as seconds since 2001-01-01 UTC, the half second included. An absent end is
    // left out of the object, and reading it back must give an equal run.
    EXPECT_DOUBLE_EQ(j["at"].get<double>(), 770464800.5);
    EXPECT_EQ(AgentPipeline::runFromJson(j), run);
    EXPECT_EQ(AgentPipeline::runFromJson(Json{{"stage", "x"}}), std::nullopt);
}

}  // namespace
}  // namespace vorn
