#pragma once
// Subagents of an agent session: their metadata files, the progress read from their transcripts,
// a one-line status, compact durations, and the hand-back message that carries a subagent's report.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/IsoDate.h"

namespace vorn::Subagents {

struct Meta {
    std::string id;
    std::string type = "agent";
    std::string description = "subagent";
    std::optional<std::string> model;
    bool background = false;
    std::optional<std::string> toolUseId;
    long long depth = 1;
    bool operator==(const Meta&) const = default;
};

struct Run {
    Meta meta;
    std::map<std::string, long long> tools;
    std::optional<std::string> last;
    std::optional<Date> started;
    std::optional<Date> updated;
    bool done = false;

    long long toolCount() const;
    std::optional<double> elapsed() const;
    bool operator==(const Run&) const = default;
};

struct Handback {
    struct Count {
        std::string name;
        long long value = 0;
        bool operator==(const Count&) const = default;
    };
    std::string id;
    std::string report;
    std::vector<Count> counts;
    std::vector<std::string> paths;
    bool operator==(const Handback&) const = default;
};

std::optional<Meta> meta(std::string_view id, std::string_view json);
Run run(const Meta& meta, std::string_view jsonl);
std::string branchLine(const Run& run);
std::string duration(double seconds);
std::optional<Handback> handback(std::string_view text);

}  // namespace vorn::Subagents
