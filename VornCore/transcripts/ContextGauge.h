#pragma once
// How full an agent session's context window is, from the token counts the agent CLI writes with
// every reply; compact token counts for narrow gauges; and the folder slug of a working directory
// under the agent CLI's projects folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/transcripts/Json.h"

namespace vorn {

struct ContextGauge {
    std::int64_t used = 0;
    std::int64_t window = 200000;
    bool known = false;

    double fraction() const;
    bool operator==(const ContextGauge&) const = default;

    static std::string projectSlug(std::string_view cwd);
    static std::optional<ContextGauge> from(const Json& usage, std::optional<std::string_view> model);
    static std::optional<ContextGauge> fromTranscriptTail(std::string_view tail);
    static std::string compact(std::int64_t count);
};

}  // namespace vorn
