// The pipeline report's shape: stage entries with nulls, agents newest first.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/bridge/PipelineReport.h"

namespace vorn {
namespace {

// The session id follows from the pid, and the last part of the folder becomes the project "API"
// in the report. Without `startedSeconds` the start time stays unset, which is what the ordering
// test needs.
AgentRecord record(int64_t pid, std::optional<int64_t> startedSeconds) {
    AgentRecord r;
    r.pid = pid;
    r.sessionId = "s" + std::to_string(pid);
    r.cwd = "/work/api";
    r.status = "busy";
    if (startedSeconds) r.startedAt = Date(std::chrono::seconds(*startedSeconds));
    return r;
}

TEST(PipelineReport, RunningStageHasNullEndAndExit) {
    AgentPipeline::Run run;
    run.stage = AgentPipeline::Stage::test;
    run.state = AgentPipeline::State::running;
    run.command = "make test";
    run.at = Date(std::chrono::seconds(1'700'000'000));
    run.runs = 3;
    run.failures = 1;
    const Json s = PipelineReport::stage(run);
    // The missing end and exit must appear as explicit nulls. Leaving the keys out would make this
    // comparison fail.
    EXPECT_EQ(s, Json::parse(R"({"stage":"test","state":"running","command":"make test","runs":3,"failures":1,
                                 "at":"2023-11-14T22:13:20Z","ended":null,"exit":null})"));
    run.state = AgentPipeline::State::failed;
    // 61 seconds after the start, so both the minute and the second change in the formatted UTC
    // time.
    run.ended = Date(std::chrono::seconds(1'700'000'061));
    run.exit = 2;
    EXPECT_EQ(PipelineReport::stage(run)["ended"], "2023-11-14T22:14:21Z");
    EXPECT_EQ(PipelineReport::stage(run)["exit"], 2);
}

TEST(PipelineReport, AgentsNewestFirstWithoutStartLastAndEmptyStages) {
    // Pids 2 and 5 share a start time, and 1 and 4 have none. Both pairs must keep their input
    // order, so the sort has to be stable: 3, then 2 and 5, then 1 and 4.
    const Json out = PipelineReport::report({{record(1, std::nullopt), {}},
                                             {record(2, 100), {}},
                                             {record(3, 300), {}},
                                             {record(4, std::nullopt), {}},
                                             {record(5, 100), {}}});
    std::vector<int64_t> pids;
    for (const auto& e : out) pids.push_back(e["pid"].get<int64_t>());
    EXPECT_EQ(pids, (std::vector<int64_t>{3, 2, 5, 1, 4}));
    // A run without stages gives an empty array, not null, so a reader can loop over it without a
    // check.
    EXPECT_EQ(out[0]["stages"], Json::array());
    EXPECT_EQ(out[0]["project"], "API");
    EXPECT_EQ(out[0]["v"], 1);
    EXPECT_EQ(out[0]["session"], "s3");
    // The same holds for the whole report: no agents still gives an array.
    EXPECT_EQ(PipelineReport::report({}), Json::array());
}

}  // namespace
}  // namespace vorn
