#pragma once
// The answer of `agent pipeline`: per live agent its session facts and the latest build, test and
// deploy runs from its transcript, newest agent first. Pure: the records and runs come in.
#include <vector>

#include "VornCore/transcripts/AgentPipeline.h"
#include "VornCore/transcripts/AgentRecord.h"
#include "VornCore/transcripts/Json.h"

namespace vorn::PipelineReport {

struct Agent {
    AgentRecord record;
    std::vector<AgentPipeline::Run> runs;
};

// One stage entry: stage, state, command, runs, failures, and at / ended / exit (null when absent).
Json stage(const AgentPipeline::Run& run);
// The agent entries sorted by start time, newest first (no start time: last); ties keep their order.
Json report(const std::vector<Agent>& agents);

}  // namespace vorn::PipelineReport
