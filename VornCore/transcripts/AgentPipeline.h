#pragma once
// The latest build, test and deploy an agent ran, read from its transcript rows, and the shallow
// classifier that tells which of those stages a shell command performs.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/text/RawValue.h"
#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {
struct TranscriptRow;
}

namespace vorn::AgentPipeline {

enum class Stage { build, test, deploy };
inline constexpr RawCase<Stage> kStageCases[]{{Stage::build, "build"}, {Stage::test, "test"}, {Stage::deploy, "deploy"}};
constexpr std::span<const RawCase<Stage>> rawCases(Stage) { return kStageCases; }

enum class State { running, passed, failed, stopped };
inline constexpr RawCase<State> kStateCases[]{
    {State::running, "running"}, {State::passed, "passed"}, {State::failed, "failed"}, {State::stopped, "stopped"}};
constexpr std::span<const RawCase<State>> rawCases(State) { return kStateCases; }

struct Run {
    Stage stage = Stage::build;
    State state = State::running;
    std::optional<Date> at;
    std::optional<Date> ended;
    std::string command;
    std::optional<std::int64_t> exit;
    std::int64_t runs = 1;
    std::int64_t failures = 0;
    bool operator==(const Run&) const = default;
};
// The derived coding: keys are the field names, absent optional fields are left out, stage and
// state code as their words, dates as seconds since 2001-01-01 00:00 UTC.
Json toJson(const Run& run);
std::optional<Run> runFromJson(const Json& json);

struct Notice {
    std::string id;
    State state = State::passed;
    std::optional<std::int64_t> exit;
    bool operator==(const Notice&) const = default;
};

std::vector<Run> runs(const std::vector<TranscriptRow>& rows);
std::optional<std::string> notificationText(const Json& row);
std::vector<Notice> notifications(std::string_view text);
std::optional<std::int64_t> exitCode(std::string_view resultText);
bool refused(std::string_view resultText);

// Stage classification of a shell command.
std::vector<Stage> classify(std::string_view command);
std::vector<std::string> segments(std::string_view command);
std::vector<std::string> words(std::string_view segment);
std::optional<Stage> stage(const std::vector<std::string>& words);

}  // namespace vorn::AgentPipeline
