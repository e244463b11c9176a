#pragma once
// The brief that the session-analysis tool prints with `brief --json`: diagnosis, working set,
// slow commands and warnings about a project's agent sessions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct TrovelBrief {
    struct File {
        std::string path;
        double coverage = 0;
        bool operator==(const File&) const = default;
    };
    struct Slow {
        std::string command;
        std::int64_t medianMs = 0;
        std::int64_t occurrences = 0;
        bool operator==(const Slow&) const = default;
    };
    struct Caveat {
        std::string code;
        std::string detail;
        bool operator==(const Caveat&) const = default;
    };

    std::string project;
    std::string diagnosis = "\u2014";
    std::string diagnosisDetail;
    std::int64_t sessions = 0;
    std::vector<File> workingSet;
    std::int64_t workingSetTotal = 0;
    std::int64_t trapsTotal = 0;
    std::vector<Slow> slow;
    std::vector<Caveat> warnings;
    bool operator==(const TrovelBrief&) const = default;

    static std::optional<TrovelBrief> parse(std::string_view output);
};

}  // namespace vorn
