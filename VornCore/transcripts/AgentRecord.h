#pragma once
// One running session of the agent CLI as its session document describes it, and the rules every
// agent list of the desk shares: the project name of a working folder, stable labels for several
// agents at once, and where a session's transcript lies.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/transcripts/IsoDate.h"
#include "VornCore/transcripts/Json.h"

namespace vorn {

struct AgentRecord {
    std::int64_t pid = 0;
    std::string sessionId;
    std::string cwd;
    std::string status = "unknown";
    std::string name;
    std::optional<Date> startedAt;
    std::string kind;
    std::optional<std::string> waitingFor;
    std::string entrypoint;
    std::optional<std::string> version;
    bool operator==(const AgentRecord&) const = default;

    static std::optional<AgentRecord> fromJson(const Json& json);

    bool desktopSession() const { return entrypoint == "claude-desktop"; }
    std::string project() const { return projectName(cwd); }
    // Absent when the session id is not a plain identifier (letters, digits, dashes), so that a
    // session document can never point a path outside the transcripts folder.
    std::optional<std::string> transcriptPath(std::string_view home) const;

    struct Agent {
        std::int64_t key = 0;
        std::string project;
        std::optional<Date> started;
    };

    static std::string projectName(std::string_view cwd);
    static std::map<std::int64_t, std::string> numbered(const std::vector<Agent>& agents,
                                                        const std::map<std::int64_t, std::string>& fixed);
    static std::optional<std::string> transcriptPath(std::string_view home, std::string_view cwd,
                                                     std::string_view sessionId);
};

}  // namespace vorn
