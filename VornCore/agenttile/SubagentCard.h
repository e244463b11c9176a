#pragma once
// Subagent rows of the transcript: the crew row of a running subagent (what it is and is doing) and
// the hand-back card of a finished one (title, facts, severity chips, the files it names, the report
// folded to its first line or unfolded as markdown).
#include <string_view>

#include "VornCore/agenttile/StyledText.h"
#include "VornCore/transcripts/Subagents.h"

namespace vorn::StreamRender {

// Severity names whose count chip stands out in amber when the count is at least 1.
inline constexpr std::string_view severityNames[]{"CRITICAL", "IMPORTANT", "HIGH", "BLOCKER", "ERRORS", "FAILED"};

StyledText crewBody(std::string_view text, const Subagents::Run& run);
// `home` expands a path link that starts with "~".
StyledText handbackCard(const Subagents::Handback& handback, const Subagents::Run* run, bool expanded,
                        std::string_view home);

}  // namespace vorn::StreamRender
